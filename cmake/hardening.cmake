# The usual hardening for programs that a user installs: checked string and
# memory calls, stack protection, and relocations made read-only before
# main runs. Sanitizer and fuzz builds do their own checking, and
# _FORTIFY_SOURCE needs an optimised build.
if(NOT WIN32 AND NOT DSK_SANITIZE AND NOT DSK_FUZZ)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fstack-protector-strong>
                      $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<CONFIG:Debug>>>:-D_FORTIFY_SOURCE=2>)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

# The programs and the simulated board carry their C++ runtime: a run then
# starts without loading it, which is a tenth of a short run and a megabyte
# of its memory, and the package depends on the C library alone. (The
# Windows builds link everything statically already.)
set(DSK_STATIC_RUNTIME "")
if(NOT WIN32 AND NOT DSK_SANITIZE AND NOT DSK_FUZZ)
  set(DSK_STATIC_RUNTIME -static-libstdc++ -static-libgcc)
endif()
