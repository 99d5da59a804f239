PROGRAM t; { brace } (* paren *) // line
VAR X: integer; BEGIN x := 2; WriteLn(X * x); END.