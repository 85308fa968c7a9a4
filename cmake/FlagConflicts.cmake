# A packager's own flags (CXXFLAGS, LDFLAGS, CMAKE_*_FLAGS) come first on
# every command line, and kelb's own (kelb_build_flags, kelb's -static) after
# them, so kelb's win where the compiler takes the last of two: -fno-pie and
# -no-pie over -fPIE and -pie (and over -static-pie, which -static then
# replaces), -fno-omit-frame-pointer over -fomit-frame-pointer, the image
# base and --disable-dynamicbase over the linker's own for kelb.exe. The flags
# below are the ones that would still change what a report or the manual
# says, and configuring stops at them with a message that names them.

function(kelb_refuse_flags)
  set(flags "${CMAKE_CXX_FLAGS}")
  set(linker_flags "${CMAKE_EXE_LINKER_FLAGS}")
  if(CMAKE_CONFIGURATION_TYPES)
    set(configurations ${CMAKE_CONFIGURATION_TYPES})
  else()
    set(configurations ${CMAKE_BUILD_TYPE})
  endif()
  foreach(configuration IN LISTS configurations)
    string(TOUPPER "${configuration}" configuration)
    # The flags of one configuration follow the common ones.
    set(configuration_flags "${flags} ${CMAKE_CXX_FLAGS_${configuration}}")
    separate_arguments(arguments UNIX_COMMAND "${configuration_flags}")
    # The last -g option sets the level of debug information.
    set(last_level "")
    foreach(argument IN LISTS arguments)
      if(argument MATCHES "^-g([0-3]|gdb[0-3]?)?$")
        set(last_level "${argument}")
      endif()
    endforeach()
    if(last_level STREQUAL "-g0")
      message(FATAL_ERROR
        "-g0 in the compiler flags (${configuration_flags}) takes away the line table that the "
        "manual page's address table is read from. Leave it out: the line table changes no "
        "generated code, and `cmake --install --strip` or a package's strip removes it again.")
    endif()
    string(APPEND linker_flags " ${CMAKE_EXE_LINKER_FLAGS_${configuration}}")
  endforeach()
  # Given to the linker directly, these bypass the driver's -no-pie; the
  # reports name fixed addresses, which a relocated image does not keep.
  separate_arguments(arguments UNIX_COMMAND "${linker_flags}")
  foreach(argument IN LISTS arguments)
    if(argument MATCHES "^-Wl,(.*,)?(-pie|--pic-executable)(,|$)")
      message(FATAL_ERROR
        "${CMAKE_MATCH_2} in the linker flags (${linker_flags}) makes kelb relocatable, and its "
        "reports name fixed code addresses: leave it out (kelb links without position "
        "independence on purpose, see doc/HACKING.md).")
    endif()
  endforeach()
endfunction()
kelb_refuse_flags()
