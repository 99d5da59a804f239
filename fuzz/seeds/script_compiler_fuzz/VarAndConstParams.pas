procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end;
function Sum(const a: array of Double): Double; var i: Integer; begin Result := 0; for i := 0 to High(a) do Result := Result + a[i]; end;
procedure Bump(var r: Double); begin r := r + 1; end;
type TR = record v: array[1..2] of Double; end; var x, y: Integer; d: array of Double; r: TR;
begin x := 1; y := 2; Swap(x, y); writeln(x, y); SetLength(d, 2); d[0] := 1.5; d[1] := 2; writeln(Sum(d):0:1); Bump(r.v[2]); Bump(d[1]); writeln(r.v[2]:0:0, d[1]:0:0); end.