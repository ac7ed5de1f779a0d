# Warnings are errors in our own sources; JUCE's are compiled with its own settings.
set(QMX_STRICT_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Werror)

function(qmx_strict target)
    target_compile_options(${target} PRIVATE ${QMX_STRICT_FLAGS})
endfunction()

function(qmx_strict_sources)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${QMX_STRICT_FLAGS}")
endfunction()

# Lets an executable use the plug-in's shared code (our classes and the JUCE modules compiled
# into it) without compiling the modules again, the way JUCE's own format wrappers do.
function(qmx_use_plugin_code target)
    target_include_directories(${target} SYSTEM PRIVATE
        $<TARGET_PROPERTY:Varnel12,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Varnel12,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE Varnel12)
endfunction()
