find_package(OpenSSL REQUIRED)
ostra_benchmark(installer_checksum_bench SOURCES InstallerChecksumBench.cpp LIBS ostra_launcher OpenSSL::Crypto)
