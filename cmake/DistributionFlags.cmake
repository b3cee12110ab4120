# The distribution's hardening flags, asked of dpkg-buildflags with every hardening feature on
# (stack protector, _FORTIFY_SOURCE, format checks, RELRO and BIND_NOW; Debian's compiler makes
# PIE by default and CMake asks for it below): the programs that the packages carry are the ones
# the tests ran. The optimisation and debug flags stay those of the build type. The sanitizer
# build goes without them: _FORTIFY_SOURCE's checked functions hide accesses from the sanitizers.
option(QUORIX_DISTRIBUTION_FLAGS "Build with the distribution's hardening flags" ON)

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

find_program(QUORIX_DPKG_BUILDFLAGS dpkg-buildflags)
if(QUORIX_DISTRIBUTION_FLAGS AND NOT QUORIX_SANITIZE AND QUORIX_DPKG_BUILDFLAGS)
  function(quorix_buildflags kind out)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${QUORIX_DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # Path maps name the folder the configure ran in; optimisation and debug belong to the build type.
    list(FILTER flags EXCLUDE REGEX "^-ffile-prefix-map=|^-fdebug-prefix-map=|^-O|^-g")
    set(${out} ${flags} PARENT_SCOPE)
  endfunction()
  quorix_buildflags(CPPFLAGS cppflags)
  quorix_buildflags(CXXFLAGS cxxflags)
  quorix_buildflags(CFLAGS cflags)
  quorix_buildflags(LDFLAGS ldflags)
  foreach(flag IN LISTS cppflags cxxflags)
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
  endforeach()
  foreach(flag IN LISTS cppflags cflags)
    add_compile_options($<$<COMPILE_LANGUAGE:C>:${flag}>)
  endforeach()
  add_link_options(${ldflags})
  message(STATUS "Distribution flags: ${cppflags} ${cxxflags} ${ldflags}")
endif()
