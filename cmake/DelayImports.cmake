# Delay-loaded system libraries. The installer's window should paint as soon
# as possible; every library in the static import table is mapped (with its
# own imports) before the entry point runs, so the libraries that only the
# download, the signature check, the proxy lookup or the account probes need
# are bound on their first call instead. mingw-w64's linker has no
# /DELAYLOAD switch: for each library a delay-import library is made with
# dlltool from the exports of the toolchain's own import library, once at
# configure time, and targets link `Delay::<name>` in place of `<name>`.
#
# The CRT's delay-load helper resolves a library by name with LoadLibrary, so
# the search order set at start-up (system folder only) applies to it.
#
# TOVREL_DELAY_LOADED_LIBRARIES is also what the release check keeps out of
# the executable's static imports.
set(TOVREL_DELAY_LOADED_LIBRARIES wintrust crypt32 bcrypt winhttp urlmon netapi32 wtsapi32 winmm)

foreach(_tool NM DLLTOOL)
  if(NOT CMAKE_${_tool})
    message(FATAL_ERROR "The toolchain has no ${_tool} (CMAKE_${_tool})")
  endif()
endforeach()

function(_tovrel_delay_import name)
  set(dir "${CMAKE_BINARY_DIR}/delay-imports")
  set(archive "${dir}/lib${name}_delay.a")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${name}.a
    OUTPUT_VARIABLE import_lib OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS "${import_lib}")
    message(FATAL_ERROR "No import library lib${name}.a in the toolchain")
  endif()
  if(NOT EXISTS "${archive}" OR "${import_lib}" IS_NEWER_THAN "${archive}")
    file(MAKE_DIRECTORY "${dir}")
    execute_process(COMMAND ${CMAKE_NM} --defined-only "${import_lib}"
      OUTPUT_VARIABLE symbols RESULT_VARIABLE nm_result)
    if(NOT nm_result EQUAL 0)
      message(FATAL_ERROR "${CMAKE_NM} could not read ${import_lib}")
    endif()
    # The import thunks are the text symbols; on i686 they carry the C
    # underscore, and their stdcall suffix stays in the .def so that dlltool
    # (with --kill-at) imports the plain name.
    string(REGEX MATCHALL "[0-9a-fA-F]+ T [^\n]+" thunks "${symbols}")
    set(def "LIBRARY ${name}.dll\nEXPORTS\n")
    foreach(thunk IN LISTS thunks)
      string(REGEX REPLACE "^[0-9a-fA-F]+ T " "" symbol "${thunk}")
      if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        string(REGEX REPLACE "^_" "" symbol "${symbol}")
      endif()
      string(APPEND def "${symbol}\n")
    endforeach()
    file(WRITE "${dir}/${name}.def" "${def}")
    execute_process(COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def "${dir}/${name}.def"
      --dllname ${name}.dll --output-delaylib "${archive}" RESULT_VARIABLE dlltool_result)
    if(NOT dlltool_result EQUAL 0)
      message(FATAL_ERROR "${CMAKE_DLLTOOL} could not make ${archive}")
    endif()
  endif()
  add_library(Delay::${name} STATIC IMPORTED GLOBAL)
  set_target_properties(Delay::${name} PROPERTIES IMPORTED_LOCATION "${archive}")
endfunction()

foreach(_name IN LISTS TOVREL_DELAY_LOADED_LIBRARIES)
  _tovrel_delay_import(${_name})
endforeach()
