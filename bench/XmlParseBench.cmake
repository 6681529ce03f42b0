# pugixml (Debian's libpugixml-dev) is the yardstick of this benchmark only.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OSTRA_PUGIXML REQUIRED IMPORTED_TARGET pugixml)
ostra_benchmark(xml_parse_bench SOURCES XmlParseBench.cpp LIBS ostra_support PkgConfig::OSTRA_PUGIXML)
