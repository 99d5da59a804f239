program UnarySign;
var a: Integer; x: Double;
begin
  a := 7; x := 2.5;
  writeln(a * -2, ' ', a div -2, ' ', a mod -4, ' ', 3 - -a, ' ', -a + +3, ' ', - -a);
  writeln(x * -2:0:2, ' ', 10 / -x:0:2, ' ', -x * -x:0:2);
end.
