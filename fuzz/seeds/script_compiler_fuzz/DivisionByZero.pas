var i: Integer;
begin
  i := 0;
  i := 5 div i;
end.