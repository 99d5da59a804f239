program Routines;
uses SysUtils;
var x: Double; a: Integer; s: set of 0..9;
begin
  x := 1234567.891; a := 7;
  writeln(Format('%n|%.1n|%n|%.0n', [x, x, 1.0 * a, -9876543.0]));
  writeln(x:12:3, '|', a:5, '|', 'ab':4, '|', x:0:1);
  writeln(Odd(3), ' ', Odd(-4), ' ', IntToHex(255, 4), ' ', IntToHex(-1, 2), ' ', IntToHex(48879, 1));
  s := [1, 3]; Include(s, 5); Exclude(s, 1);
  writeln(1 in s, ' ', 3 in s, ' ', 5 in s);
end.
