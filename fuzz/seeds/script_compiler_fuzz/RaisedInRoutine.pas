procedure P;
begin
  raise Exception.Create('bad ' + 'thing');
end;
begin
  P;
end.