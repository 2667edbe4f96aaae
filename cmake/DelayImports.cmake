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
set(TOVREL_DELAY_LOADED_LIBRARIES wintrust crypt32 bcrypt winhttp urlmon netapi32 wtsapi32 winmm oleacc oleaut32)

foreach(_tool NM DLLTOOL OBJCOPY AR)
  if(NOT CMAKE_${_tool})
    message(FATAL_ERROR "The toolchain has no ${_tool} (CMAKE_${_tool})")
  endif()
endforeach()

# The i386 linker leaves out the thunk of an import-library member when only
# its __imp_ pointer is named, as callers declared dllimport (crypt32's,
# wintrust's) do. In a delay-import library that pointer starts out pointing
# into the thunk, so it would stay zero and the first call would jump to
# address 0. Here every __imp_X of the archive becomes a pointer of its own
# (one more archive member each) to the thunk X, which names the thunk and
# keeps it; the delay-load helper still patches the slot the thunk jumps
# through. The x86_64 linker keeps the thunks by itself.
function(_tovrel_keep_delay_thunks archive work)
  execute_process(COMMAND ${CMAKE_NM} "${archive}" OUTPUT_VARIABLE symbols RESULT_VARIABLE nm_result)
  if(NOT nm_result EQUAL 0)
    message(FATAL_ERROR "${CMAKE_NM} could not read ${archive}")
  endif()
  string(REGEX MATCHALL "[0-9a-fA-F]+ I __imp_[^\n]+" pointers "${symbols}")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  set(renames "")
  set(sources "")
  set(index 0)
  foreach(pointer IN LISTS pointers)
    string(REGEX REPLACE "^[0-9a-fA-F]+ I __imp_" "" thunk "${pointer}")
    string(APPEND renames "__imp_${thunk} __tovrel_delay_slot_${thunk}\n")
    math(EXPR index "${index} + 1")
    file(WRITE "${work}/keep${index}.s" "\t.section .rdata$tovrel_delay,\"dr\"\n\t.globl __imp_${thunk}\n"
      "\t.p2align 2\n__imp_${thunk}:\n\t.long ${thunk}\n")
    list(APPEND sources "keep${index}.s")
  endforeach()
  if(index EQUAL 0)
    return()
  endif()
  file(WRITE "${work}/renames.txt" "${renames}")
  execute_process(COMMAND ${CMAKE_OBJCOPY} "--redefine-syms=${work}/renames.txt" "${archive}"
    RESULT_VARIABLE objcopy_result)
  execute_process(COMMAND ${CMAKE_C_COMPILER} -c ${sources} WORKING_DIRECTORY "${work}" RESULT_VARIABLE as_result)
  string(REPLACE ".s" ".o" objects "${sources}")
  execute_process(COMMAND ${CMAKE_AR} rcs "${archive}" ${objects} WORKING_DIRECTORY "${work}"
    RESULT_VARIABLE ar_result)
  if(NOT objcopy_result EQUAL 0 OR NOT as_result EQUAL 0 OR NOT ar_result EQUAL 0)
    file(REMOVE "${archive}")
    message(FATAL_ERROR "Could not keep the delay-load thunks of ${archive}")
  endif()
  file(REMOVE_RECURSE "${work}")
endfunction()

# Makes the delay-import library `archive` from the toolchain's import
# library, and leaves a copy at `cached` (best effort).
function(_tovrel_make_delay_import name import_lib archive cached)
  get_filename_component(dir "${archive}" DIRECTORY)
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
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    _tovrel_keep_delay_thunks("${archive}" "${dir}/${name}-keep")
  endif()
  # Into the cache under a name of its own first, so that a configuration
  # running beside this one never copies half an archive.
  get_filename_component(cache_dir "${cached}" DIRECTORY)
  string(RANDOM LENGTH 8 nonce)
  execute_process(COMMAND ${CMAKE_COMMAND} -E make_directory "${cache_dir}" OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy "${archive}" "${cached}.${nonce}"
    RESULT_VARIABLE copy_result OUTPUT_QUIET ERROR_QUIET)
  if(copy_result EQUAL 0)
    file(RENAME "${cached}.${nonce}" "${cached}" RESULT rename_result)
    if(NOT rename_result EQUAL 0)
      file(REMOVE "${cached}.${nonce}")
    endif()
  endif()
endfunction()

function(_tovrel_delay_import name)
  set(dir "${CMAKE_BINARY_DIR}/delay-imports")
  set(archive "${dir}/lib${name}_delay.a")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${name}.a
    OUTPUT_VARIABLE import_lib OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS "${import_lib}")
    message(FATAL_ERROR "No import library lib${name}.a in the toolchain")
  endif()
  # The stamp names how the archive was made: an archive of an older recipe
  # is made again.
  set(recipe "dlltool; i386 thunks kept")
  set(stamp "")
  if(EXISTS "${archive}.recipe")
    file(READ "${archive}.recipe" stamp)
  endif()
  if(NOT EXISTS "${archive}" OR "${import_lib}" IS_NEWER_THAN "${archive}" OR NOT stamp STREQUAL recipe)
    file(MAKE_DIRECTORY "${dir}")
    # A made archive is kept in the dependency cache under a key of its
    # import library's content and the recipe, so that a fresh build tree (a
    # clean clone, the release check's scratch configurations) copies it:
    # making the i686 ones is most of a configuration's time. The cache is
    # best effort; a missing or read-only one only costs that time.
    file(SHA256 "${import_lib}" import_hash)
    string(SHA256 key "${recipe};${import_hash};${TOOLCHAIN_TRIPLE}")
    string(SUBSTRING "${key}" 0 16 key)
    set(cached "${TOVREL_DEPS_CACHE}/${TOOLCHAIN_TRIPLE}/delay-imports/lib${name}_delay-${key}.a")
    if(EXISTS "${cached}")
      file(COPY_FILE "${cached}" "${archive}")
    else()
      _tovrel_make_delay_import(${name} "${import_lib}" "${archive}" "${cached}")
    endif()
    file(WRITE "${archive}.recipe" "${recipe}")
  endif()
  add_library(Delay::${name} STATIC IMPORTED GLOBAL)
  set_target_properties(Delay::${name} PROPERTIES IMPORTED_LOCATION "${archive}")
endfunction()

foreach(_name IN LISTS TOVREL_DELAY_LOADED_LIBRARIES)
  _tovrel_delay_import(${_name})
endforeach()
