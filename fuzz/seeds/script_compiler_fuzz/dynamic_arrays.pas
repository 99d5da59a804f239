program DynamicArrays;
type TInts = array of Integer;
var x, y, z: TInts; m: array of array of Double; i: Integer;
procedure Poke(a: TInts); begin a[0] := 100; end;
begin
  SetLength(x, 3);
  for i := 0 to 2 do x[i] := i + 1;
  y := x; y[1] := 9;
  writeln(x[1], ' ', y[1]);
  z := Copy(x); z[0] := 7;
  writeln(x[0], ' ', z[0], ' ', Length(Copy(x, 1, 5)), ' ', Copy(x, 1, 1)[0]);
  Poke(x);
  writeln(x[0]);
  SetLength(y, 5); y[2] := 42;
  writeln(x[2], ' ', y[2], ' ', Length(x), ' ', Length(y));
  SetLength(m, 2, 3); m[1][2] := 2.5;
  writeln(Length(m), ' ', Length(m[1]), ' ', m[1][2]:0:1, ' ', m[0][0]:0:1);
end.
