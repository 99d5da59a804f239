# Compiles a file of the settings section's reader (FILE: settings_section_reader.cpp, whose key
# handlers are found by KEY, or layer_keys.cpp, whose handlers are found by the text AT that starts
# their definition) with the statement PLANT written at the start of the handler's body (none: the
# file as it stands) and checks the outcome: the file compiles, and with a plant the compile fails
# on what the plant names (KIND name: the name NAME is undeclared there; KIND const: NAME is called
# on a value the handler may only read), so that the failure is the plant's. The same place then
# takes the plant's neutral form and must compile: for KIND name the plant itself with the headers
# of the program's state and of the section's installing read included before the file, for KIND const the statement NEUTRAL (the same
# call on what the reader owns). So each failure is the door's, not a slip of the plant.
#   cmake -DCOMPILER=... -DSTD=... -DFLAGS=... -DSOURCE_DIR=... -DOUT=... [-DFILE=...]
#         [-DKEY=...|-DAT=... -DPLANT=... -DNAME=... [-DKIND=const -DNEUTRAL=...]] -P this
if(NOT DEFINED FILE)
  set(FILE settings_section_reader.cpp)
endif()
if(NOT DEFINED KIND)
  set(KIND name)
endif()
file(READ ${SOURCE_DIR}/src/solver/${FILE} source)
# A list cannot hold `;`: a plant writes `@` for it.
foreach(statement IN ITEMS PLANT NEUTRAL)
  if(DEFINED ${statement})
    string(REPLACE "@" ";" ${statement} "${${statement}}")
  endif()
endforeach()

# The source with `statement` written at the start of the handler's body.
function(planted statement result)
  if(DEFINED KEY)
    set(anchor "{\"${KEY}\",")
  else()
    set(anchor "${AT}")
  endif()
  string(FIND "${source}" "${anchor}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no handler ${anchor} in ${FILE}")
  endif()
  string(SUBSTRING "${source}" ${at} -1 rest)
  string(FIND "${rest}" ") {" body)
  if(body EQUAL -1)
    message(FATAL_ERROR "the handler ${anchor} has no body")
  endif()
  math(EXPR body "${at} + ${body} + 3")
  string(SUBSTRING "${source}" 0 ${body} head)
  string(SUBSTRING "${source}" ${body} -1 tail)
  set(${result} "${head} ${statement}; ${tail}" PARENT_SCOPE)
endfunction()

# Compiles `text` (after the files in `prelude`) and leaves the exit code and the compiler's words.
function(compile text prelude)
  file(WRITE ${OUT} "${text}")
  set(includes)
  foreach(header IN LISTS prelude)
    list(APPEND includes -include ${SOURCE_DIR}/src/${header})
  endforeach()
  execute_process(COMMAND ${COMPILER} ${STD} ${FLAGS} -fsyntax-only -Werror -I${SOURCE_DIR}/src ${includes}
                          -x c++ ${OUT} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(result ${result} PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

if(NOT DEFINED PLANT)
  compile("${source}" "")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${FILE} does not compile:\n${output}")
  endif()
  return()
endif()

planted("${PLANT}" text)
compile("${text}" "")
if(result EQUAL 0)
  message(FATAL_ERROR "the write planted in ${FILE} compiles: ${PLANT}")
endif()
if(KIND STREQUAL "const")
  set(expected "(discards qualifiers|'${NAME}'[^\n]*not marked const)")
else()
  # GCC: "'GridX' was not declared in this scope"; clang: "use of undeclared identifier 'GridX'".
  set(expected "([^ ]*${NAME}[^ ]* (was not declared|undeclared)|undeclared identifier '[^']*${NAME})")
endif()
if(NOT output MATCHES "${expected}")
  message(FATAL_ERROR "the write planted in ${FILE} fails for another reason:\n${output}")
endif()

# The neutral form.
if(KIND STREQUAL "const")
  planted("${NEUTRAL}" text)
  compile("${text}" "")
else()
  compile("${text}" "layout/state.h;solver/asymptotic_matrices.h;solver/settings_section.h;\
solver_settings/dielectric_stack.h;solver_settings/expression.h;solver_settings/solver_state.h")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the plant's neutral form does not compile in ${FILE}, so its failure is not the door's:\n${output}")
endif()
