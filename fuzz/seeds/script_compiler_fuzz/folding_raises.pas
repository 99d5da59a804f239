program FoldingRaises;
uses SysUtils;
var v, zero: Integer; x: Double;
begin
  v := 1; zero := 0;
  try v := StrToInt('12a'); writeln('no error'); except writeln('StrToInt raised at run time'); end;
  try x := StrToFloat('abc'); writeln(x:0:1); except writeln('StrToFloat raised at run time'); end;
  try v := 10 div zero; except writeln('div raised at run time'); end;
  writeln(v, ' ', StrToInt('42') + 1);
end.
