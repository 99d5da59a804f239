procedure P; begin P; end;
begin P; end.