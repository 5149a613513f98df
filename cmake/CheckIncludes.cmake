# Fails when an #include climbs out of its folder with "..". Such a path reaches past the layer
# and target boundaries that the include folders draw, so it would compile where it must not.
# Run by the build on every change: cmake -DSOURCE_DIR=<top> -P CheckIncludes.cmake
set(folders bench common fuzz media Orvane_Video_Recovery tests ZMT_Decoder ZMT_Engine ZMT_Player ZMT_Repair ZMT_SDL)
set(patterns "")
foreach(folder IN LISTS folders)
  foreach(extension c cc cpp cxx h hh hpp hxx inc)
    list(APPEND patterns ${SOURCE_DIR}/${folder}/*.${extension})
  endforeach()
endforeach()
file(GLOB_RECURSE sources LIST_DIRECTORIES false ${patterns})

set(offenders "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]*\\.\\.[/\\\\]")
  foreach(line IN LISTS includes)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    string(STRIP "${line}" line)
    string(APPEND offenders "  ${name}: ${line}\n")
  endforeach()
endforeach()
if(offenders)
  message(FATAL_ERROR "An #include with \"..\" reaches past its folder; include through the target's "
                      "include folder instead (\"<folder>/Name.h\"):\n${offenders}")
endif()
