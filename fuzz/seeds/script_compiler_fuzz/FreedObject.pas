var l: TStringList;
begin
  l := TStringList.Create; l.Free;
  writeln(l.Count);
end.