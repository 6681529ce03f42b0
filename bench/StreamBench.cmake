ostra_benchmark(stream_bench SOURCES StreamBench.cpp LIBS ostra_support)
