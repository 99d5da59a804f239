procedure Beep; external 'beep@user32.dll';
begin end.