var i: Integer; begin try i := 0; writeln(10 div i); except writeln('caught: ', ExceptionMessage); end;
 try try raise Exception.Create('inner'); finally writeln('finally'); end; except on E: Exception do writeln(E.Message); end;
 try try raise Exception.Create('again'); except writeln('first'); raise; end; except writeln('second ', ExceptionMessage); end; end.