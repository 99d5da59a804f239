program Sets256;
type TChars = set of Char; TBytes = set of Byte;
const Vowels = ['a', 'e', 'i', 'o', 'u'];
var cs: TChars; bs: TBytes; c: Char; i, n: Integer; s: string;
function Letters(const t: string): TChars;
var k: Integer;
begin
  Result := [];
  for k := 1 to Length(t) do Include(Result, t[k]);
end;
begin
  s := 'programme'; n := 0;
  for i := 1 to Length(s) do if s[i] in ['a', 'e'] then n := n + 1;
  writeln(n);
  cs := Letters(s);
  writeln('r' in cs, ' ', 'z' in cs, ' ', 'o' in Vowels);
  cs := cs * ['a'..'m'] + ['#'];
  for c := #0 to #255 do if c in cs then write(c);
  writeln;
  bs := [200, 255, 3]; Exclude(bs, 3);
  writeln(255 in bs, ' ', 3 in bs, ' ', bs = [200, 255], ' ', [200] <= bs);
  i := 250;
  writeln(i in [240..255], ' ', i in [1, 2]);
end.
