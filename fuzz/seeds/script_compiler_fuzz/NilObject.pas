var l: TStringList;
begin
  l.Add('x');
end.