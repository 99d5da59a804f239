function Fact(n: Integer): Integer; begin if n <= 1 then Fact := 1 else Fact := n * Fact(n - 1); end;
function Early(n: Integer): Integer; begin Result := 1; if n > 0 then Exit(n * 10); Result := -1; end;
begin writeln(Fact(10), ' ', Early(4), ' ', Early(0)); end.