begin
 writeln('abc);
end.