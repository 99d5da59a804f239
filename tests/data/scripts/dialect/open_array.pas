program OpenArray;
var st: array[1..4] of Integer; d: array of Integer; i: Integer;
function Sum(const a: array of Integer): Integer;
var k: Integer;
begin
  Result := 0;
  for k := 0 to High(a) do Result := Result + a[k];
end;
function Twice(a: array of Integer): Integer;
begin
  a[0] := a[0] * 2;
  Result := a[0];
end;
begin
  for i := 1 to 4 do st[i] := i * i;
  SetLength(d, 2); d[0] := 5; d[1] := 6;
  writeln(Sum(st), ' ', Sum(d), ' ', Twice(st), ' ', st[1]);
end.
