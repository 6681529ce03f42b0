ostra_benchmark(install_bench SOURCES InstallBench.cpp)
target_compile_definitions(install_bench PRIVATE OSTRA_INSTALLER_EXE="$<TARGET_FILE:ostra-installer>")
add_dependencies(install_bench ostra-installer)
