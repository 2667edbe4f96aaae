# Authenticode: signing the installer executables, the certificates that test
# (and demo) packages are signed with, and the publisher pins compiled into
# the product profile. The scripts doing the work are in tools/sign/.

find_program(TOVREL_OSSLSIGNCODE osslsigncode REQUIRED)
find_program(TOVREL_OPENSSL openssl REQUIRED)

set(TOVREL_SIGN_TOOLS ${CMAKE_CURRENT_LIST_DIR}/../tools/sign)
cmake_path(NORMAL_PATH TOVREL_SIGN_TOOLS)
# Where the build keeps the certificate it signs with when none is given, and
# the CA file the release check verifies against.
set(TOVREL_SIGNING_DIR ${CMAKE_BINARY_DIR}/signing)

# tovrel_sign_executable(target)
# Signs the target's file in place after every link: with the PKCS#12 file in
# TOVREL_SIGNING_PFX (password TOVREL_SIGNING_PASSWORD) when the environment of
# the build gives one, else with a certificate made once for this build tree.
function(tovrel_sign_executable target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${TOVREL_SIGN_TOOLS}/sign-executable.sh $<TARGET_FILE:${target}> ${TOVREL_SIGNING_DIR}
    COMMENT "Signing ${target}"
    VERBATIM)
endfunction()

# tovrel_make_certificate(DIR dir NAME name SUBJECT cn [ISSUER name] [PIN_VARIABLE var])
# Makes DIR/NAME.key, .crt and .pin at configure time (once per build tree):
# a self-signed root without ISSUER, else a code-signing publisher issued by
# DIR/ISSUER. PIN_VARIABLE receives the pin (SHA-256 of the public key).
function(tovrel_make_certificate)
  cmake_parse_arguments(C "" "DIR;NAME;SUBJECT;ISSUER;PIN_VARIABLE" "" ${ARGN})
  execute_process(
    COMMAND ${TOVREL_SIGN_TOOLS}/make-certificate.sh ${C_DIR} ${C_NAME} ${C_SUBJECT} ${C_ISSUER}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Could not make the certificate ${C_DIR}/${C_NAME}")
  endif()
  if(C_PIN_VARIABLE)
    file(STRINGS ${C_DIR}/${C_NAME}.pin pin LIMIT_COUNT 1)
    set(${C_PIN_VARIABLE} ${pin} PARENT_SCOPE)
  endif()
endfunction()

# tovrel_sign_file(OUTPUT out INPUT in CERTS pem KEY key [PAD bytes] [TAMPER] [DEPENDS ...])
# A signed copy of a built program, made at build time. PAD extends the
# program with zeros before signing; TAMPER changes one byte of it after.
function(tovrel_sign_file)
  cmake_parse_arguments(S "TAMPER" "OUTPUT;INPUT;CERTS;KEY;PAD" "DEPENDS" ${ARGN})
  set(options)
  if(S_PAD)
    list(APPEND options --pad ${S_PAD})
  endif()
  if(S_TAMPER)
    list(APPEND options --tamper)
  endif()
  add_custom_command(OUTPUT ${S_OUTPUT}
    COMMAND ${TOVREL_SIGN_TOOLS}/sign-file.sh ${S_INPUT} ${S_OUTPUT} ${S_CERTS} ${S_KEY} ${options}
    DEPENDS ${S_INPUT} ${S_CERTS} ${S_KEY} ${S_DEPENDS} ${TOVREL_SIGN_TOOLS}/sign-file.sh
    COMMENT "Signing ${S_OUTPUT}"
    VERBATIM)
endfunction()

# Publisher pins of this build: TOVREL_PUBLISHER_PINS holds "<subject>=<pin>"
# entries; tovrel_pin_publisher(subject pin) adds one from any CMakeLists. At
# the end of configuration they are written into the product profile's list.
set(TOVREL_PUBLISHER_PINS "" CACHE STRING
  "Publishers the installer accepts as signers: <subject common name>=<sha256 of the public key>;...")
set_property(GLOBAL PROPERTY TOVREL_PUBLISHER_PIN_ENTRIES ${TOVREL_PUBLISHER_PINS})
set(TOVREL_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated)
# The 32-bit build is the one users get: it runs the package with
# administrator rights, so it must know whose signature to demand. Only an
# explicit switch makes one without pins (for tests and local work).
option(TOVREL_UNPINNED_DEVELOPMENT_BUILD
  "Allow a 32-bit (release) build without publisher pins: a development build that runs unsigned packages" OFF)

function(tovrel_pin_publisher subject pin)
  set_property(GLOBAL APPEND PROPERTY TOVREL_PUBLISHER_PIN_ENTRIES "${subject}=${pin}")
endfunction()

function(tovrel_write_publisher_pins)
  get_property(entries GLOBAL PROPERTY TOVREL_PUBLISHER_PIN_ENTRIES)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT entries AND NOT TOVREL_UNPINNED_DEVELOPMENT_BUILD)
    message(FATAL_ERROR
      "The 32-bit build is the release, and it names no publisher pins: it would run any package "
      "with administrator rights. Configure it with -DTOVREL_PUBLISHER_PINS=\"<subject common name>="
      "<sha256 of the public key>;...\" (the maker's signing certificates), or, for a development "
      "build that must never ship, with -DTOVREL_UNPINNED_DEVELOPMENT_BUILD=ON.")
  endif()
  set(lines "// Written by cmake/Signing.cmake from this build's publisher pins.\n")
  foreach(entry IN LISTS entries)
    set(pin_length 0)
    if(entry MATCHES "^([^\"\\\\=\n]+)=([0-9A-Fa-f]+)$")
      set(subject "${CMAKE_MATCH_1}")
      string(TOLOWER "${CMAKE_MATCH_2}" pin)
      string(LENGTH "${pin}" pin_length)
    endif()
    if(NOT pin_length EQUAL 64)
      message(FATAL_ERROR "Publisher pin \"${entry}\" is not <subject common name>=<64 hex digits>")
    endif()
    string(APPEND lines "{L\"${subject}\", \"${pin}\"},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${TOVREL_GENERATED_INCLUDE_DIR}/settings/configured_publisher_pins.inc
    CONTENT "${lines}" @ONLY)
  # The version resource marks a build without pins, so that it can be told
  # from a release by anyone and refused by the release check.
  if(entries)
    set(unpinned 0)
  else()
    set(unpinned 1)
  endif()
  file(CONFIGURE OUTPUT ${TOVREL_GENERATED_INCLUDE_DIR}/app/build_kind.h
    CONTENT "// Written by cmake/Signing.cmake: 1 when this build names no publisher pins.\n#define TOVREL_UNPINNED_BUILD @unpinned@\n"
    @ONLY)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tovrel_write_publisher_pins)
