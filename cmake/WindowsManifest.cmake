# Windows manifests of the programs: every one asks for administrator rights; with DPI_AWARE it
# also declares the program DPI-aware. On other systems this does nothing.
#   orvane_windows_manifest(<target> [DPI_AWARE])
include_guard(GLOBAL)

set(ORVANE_MANIFEST_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/../Orvane_Video_Recovery/resources/windows/program.manifest.in)

function(orvane_windows_manifest target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "DPI_AWARE" "" "")
  set(ORVANE_MANIFEST_NAME ${target})
  if(arg_DPI_AWARE)
    set(ORVANE_MANIFEST_DPI [[
  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>
      <dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>
    </windowsSettings>
  </application>]])
  else()
    set(ORVANE_MANIFEST_DPI "")
  endif()
  set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${ORVANE_MANIFEST_TEMPLATE} ${manifest} @ONLY)
  # Resource 1 of type 24 (RT_MANIFEST) is the manifest the loader reads for a program.
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}-manifest.rc)
  file(CONFIGURE OUTPUT ${script} CONTENT "1 24 \"${manifest}\"\n")
  target_sources(${target} PRIVATE ${script})
  if(MSVC)
    target_link_options(${target} PRIVATE /MANIFEST:NO)  # ours is the only one
  endif()
endfunction()
