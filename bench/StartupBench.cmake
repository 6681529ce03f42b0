ostra_benchmark(startup_bench SOURCES StartupBench.cpp LIBS ostra_textui ostra_operations ZLIB::ZLIB)
