# Links the settings section's reader (settings_section_reader.cpp, layer_keys.cpp and
# key_value_line.cpp) into a program with the platform's library alone (LIBRARY), so that whatever
# it calls of a later folder, or of the program's state, is an undefined symbol, however it was
# declared. With a plant: the text DECLARE is written at the start of FILE (a declaration by hand,
# which no include check sees) and the statement PLANT at the start of the handler that AT starts;
# the link must fail on NAME, and link once a stub defines NAME (STUB, a definition), so that the
# failure is the plant's. A `@` stands for `;`, which a CMake list cannot hold.
#   cmake -DCOMPILER=... -DSTD=... -DFLAGS=... -DSOURCE_DIR=... -DLIBRARY=... -DOUT=...
#         [-DFILE=... -DAT=... -DDECLARE=... -DPLANT=... -DNAME=... -DSTUB=...] -P this
foreach(text IN ITEMS DECLARE PLANT STUB)
  if(DEFINED ${text})
    string(REPLACE "@" ";" ${text} "${${text}}")
  endif()
endforeach()
set(sources settings_section_reader.cpp layer_keys.cpp key_value_line.cpp)
# Value rules of an earlier folder the reader uses, linked with it as they are (never planted): a
# rule that reached the program's state would fail the link as the reader would.
set(value_sources solver_settings/kept_expression.cpp)

# Compiles `text` (the program's main, or a source of the reader) into `object`.
function(compile text object)
  file(WRITE ${object}.cpp "${text}")
  execute_process(COMMAND ${COMPILER} ${STD} ${FLAGS} -Werror -I${SOURCE_DIR}/src -c ${object}.cpp -o ${object}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${object}.cpp does not compile:\n${output}")
  endif()
endfunction()

# Compiles the reader's sources, FILE given as `text`, and the mains (one holding STUB).
function(compile_all text)
  foreach(source IN LISTS sources)
    if(source STREQUAL FILE)
      compile("${text}" ${OUT}_${source}.o)
    else()
      file(READ ${SOURCE_DIR}/src/solver/${source} original)
      compile("${original}" ${OUT}_${source}.o)
    endif()
  endforeach()
  foreach(source IN LISTS value_sources)
    file(READ ${SOURCE_DIR}/src/${source} original)
    get_filename_component(name ${source} NAME)
    compile("${original}" ${OUT}_${name}.o)
  endforeach()
  compile("int main() {\n  return 0;\n}\n" ${OUT}_main.o)
  if(DEFINED STUB)
    compile("${STUB}\nint main() {\n  return 0;\n}\n" ${OUT}_stub.o)
  endif()
endfunction()

# Links the reader's objects with the main `main` and the platform's library.
function(link main)
  set(objects)
  foreach(source IN LISTS sources)
    list(APPEND objects ${OUT}_${source}.o)
  endforeach()
  foreach(source IN LISTS value_sources)
    get_filename_component(name ${source} NAME)
    list(APPEND objects ${OUT}_${name}.o)
  endforeach()
  execute_process(COMMAND ${COMPILER} ${objects} ${OUT}_${main}.o ${LIBRARY} -o ${OUT}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(result ${result} PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

if(NOT DEFINED PLANT)
  compile_all("")
  link(main)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the settings section's reader does not link with the platform's library alone:\n${output}")
  endif()
  return()
endif()

file(READ ${SOURCE_DIR}/src/solver/${FILE} source)
string(FIND "${source}" "${AT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "no handler ${AT} in ${FILE}")
endif()
string(SUBSTRING "${source}" ${at} -1 rest)
string(FIND "${rest}" ") {" body)
math(EXPR body "${at} + ${body} + 3")
string(SUBSTRING "${source}" 0 ${body} head)
string(SUBSTRING "${source}" ${body} -1 tail)
set(planted "${DECLARE}\n${head} ${PLANT}; ${tail}")

compile_all("${planted}")
link(main)
if(result EQUAL 0)
  message(FATAL_ERROR "the call declared by hand in ${FILE} links: ${DECLARE} ${PLANT}")
endif()
# GNU ld: "undefined reference to `quelmar::EmptySimulationStore()'"; lld: "undefined symbol: ...".
if(NOT output MATCHES "undefined (reference to|symbol:)[^\n]*${NAME}")
  message(FATAL_ERROR "the call declared by hand in ${FILE} fails for another reason:\n${output}")
endif()
link(stub)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the plant does not link with ${NAME} defined, so its failure is not the library's:\n${output}")
endif()
