# Installing and packaging: the programs, the demo's data in share/veltra,
# the desktop entry, its icons and the manual pages (component Runtime); the
# framework's headers and static libraries as the CMake package Veltra and
# veltra.pc (component Devel); the Debian packages of both (cpack -G DEB).
# Included before the folders are added: it fixes the install folders they
# use. The rules that name their targets run once the top folder is done.
include(GNUInstallDirs)

# PREFIX/share/veltra holds the two folders the build tree has: the data
# folder (the working directory at start) and Textures/ beside it, so the
# demo's "../Textures/..." resolves unchanged.
set(VELTRA_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/veltra)
set(VELTRA_INSTALL_DATA_FOLDER ${VELTRA_INSTALL_DATADIR}/data)
set(VELTRA_INSTALL_TEXTURES ${VELTRA_INSTALL_DATADIR}/Textures)
# The programs find the data from their own folder: a moved prefix works.
cmake_path(ABSOLUTE_PATH VELTRA_INSTALL_DATA_FOLDER BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
           OUTPUT_VARIABLE data_folder)
file(RELATIVE_PATH VELTRA_DATA_FROM_PROGRAMS ${CMAKE_INSTALL_FULL_BINDIR} ${data_folder})
# In the build tree the share folder's counterpart is the build folder
# itself (bin/ and Textures/); the example reads the overlay font from there.
set(Veltra_DATA_DIR ${CMAKE_BINARY_DIR})

# The desktop entry's icon, made by tools/makeicon at these hicolor sizes.
set(VELTRA_ICON veltra-lighting-demo)
set(VELTRA_ICON_SIZES 16 22 24 32 48 64 128 256)
set(VELTRA_ICON_FOLDER ${CMAKE_BINARY_DIR}/icons)

# The framework's libraries, each veltra_NAME exported as veltra::NAME, in
# link order (a library before those it uses: the order of veltra.pc).
set(VELTRA_LIBRARIES scene render app renderer console image platform core)
# The system libraries they use: pkg-config variable prefix = module. The
# package's config file finds them again for a user's project.
set(VELTRA_PKG_MODULES SDL2=sdl2 IMGUI=imgui PNG=libpng JPEG=libjpeg)
# The Debian packages a user's project needs to build against veltra-dev.
set(VELTRA_DEV_DEBIAN_DEPENDS
    "libsdl2-dev, libimgui-dev, libgl-dev, libpng-dev, libjpeg62-turbo-dev | libjpeg-dev, pkg-config")

function(veltra_install_rules)
    install(TARGETS lighting-demo imgconv plotlog mapconv
            RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)

    set(source ${PROJECT_SOURCE_DIR}/packaging)
    install(FILES ${source}/${VELTRA_ICON}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT Runtime)
    foreach(size IN LISTS VELTRA_ICON_SIZES)
        install(FILES ${VELTRA_ICON_FOLDER}/${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME ${VELTRA_ICON}.png COMPONENT Runtime)
    endforeach()
    # Manual pages, packaging/man/NAME.SECTION.in with the version filled in,
    # installed gzip-compressed as Debian's policy asks (-n: no name or time
    # stamp in the header, so a rebuild makes the same bytes).
    find_program(VELTRA_GZIP gzip REQUIRED)
    set(pages)
    foreach(name lighting-demo.6 imgconv.1 plotlog.1 mapconv.1)
        string(REGEX MATCH "[1-9]$" section ${name})
        set(page ${CMAKE_BINARY_DIR}/man/${name})
        configure_file(${source}/man/${name}.in ${page} @ONLY)
        add_custom_command(OUTPUT ${page}.gz
            COMMAND ${VELTRA_GZIP} -9 -n -k -f ${page}
            DEPENDS ${page} VERBATIM)
        list(APPEND pages ${page}.gz)
        install(FILES ${page}.gz
                DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT Runtime)
    endforeach()
    add_custom_target(veltra_manual_pages ALL DEPENDS ${pages})

    # Each package's copyright and changelog, in share/doc/PACKAGE as
    # Debian's policy asks (the changelog compressed as the manual pages).
    set(changelogs)
    foreach(entry veltra=Runtime veltra-dev=Devel)
        string(REGEX REPLACE "=.*" "" VELTRA_DEB_PACKAGE ${entry})
        string(REGEX REPLACE ".*=" "" component ${entry})
        set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VELTRA_DEB_PACKAGE})
        set(changelog ${CMAKE_BINARY_DIR}/doc/${VELTRA_DEB_PACKAGE}/changelog)
        configure_file(${source}/debian/changelog.in ${changelog} @ONLY)
        add_custom_command(OUTPUT ${changelog}.gz
            COMMAND ${VELTRA_GZIP} -9 -n -k -f ${changelog}
            DEPENDS ${changelog} VERBATIM)
        list(APPEND changelogs ${changelog}.gz)
        install(FILES ${changelog}.gz ${source}/debian/copyright
                DESTINATION ${doc_dir} COMPONENT ${component})
    endforeach()
    add_custom_target(veltra_package_docs ALL DEPENDS ${changelogs})

    # The framework: every header of the libraries' folders under
    # include/veltra, so "core/String.h" includes as in the tree.
    set(targets)
    set(folders)
    set(pc_libs)
    foreach(name IN LISTS VELTRA_LIBRARIES)
        set(target veltra_${name})
        set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
        list(APPEND targets ${target})
        string(APPEND pc_libs " -l${target}")
        get_target_property(folder ${target} SOURCE_DIR)
        list(APPEND folders ${folder})
    endforeach()
    list(REMOVE_DUPLICATES folders)
    set(include_dir ${CMAKE_INSTALL_INCLUDEDIR}/veltra)
    foreach(folder IN LISTS folders)
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
        install(DIRECTORY ${folder}/ DESTINATION ${include_dir}/${relative}
                COMPONENT Devel FILES_MATCHING PATTERN "*.h")
    endforeach()
    install(TARGETS ${targets} EXPORT VeltraTargets
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Devel
            INCLUDES DESTINATION ${include_dir})

    set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Veltra)
    install(EXPORT VeltraTargets NAMESPACE veltra:: DESTINATION ${cmake_dir}
            COMPONENT Devel)
    include(CMakePackageConfigHelpers)
    set(generated ${CMAKE_BINARY_DIR}/package)
    configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VeltraConfig.cmake.in
        ${generated}/VeltraConfig.cmake INSTALL_DESTINATION ${cmake_dir}
        PATH_VARS VELTRA_INSTALL_DATADIR)
    write_basic_package_version_file(${generated}/VeltraConfigVersion.cmake
        COMPATIBILITY SameMinorVersion)
    install(FILES ${generated}/VeltraConfig.cmake ${generated}/VeltraConfigVersion.cmake
            DESTINATION ${cmake_dir} COMPONENT Devel)

    set(pc_requires)
    foreach(entry IN LISTS VELTRA_PKG_MODULES)
        string(REGEX REPLACE "^[^=]*=" "" module ${entry})
        list(APPEND pc_requires ${module})
    endforeach()
    list(APPEND pc_requires gl)
    list(JOIN pc_requires " " pc_requires)
    # The prefix from the file's own folder, so a moved prefix still works.
    file(RELATIVE_PATH pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
    string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/veltra.pc.in ${generated}/veltra.pc @ONLY)
    install(FILES ${generated}/veltra.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
            COMPONENT Devel)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL veltra_install_rules)

# cpack -G DEB: veltra (the programs and their data, dependencies computed
# from the executables) and veltra-dev (the framework).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltra)
set(CPACK_PACKAGE_VENDOR "Veltra")
set(CPACK_PACKAGE_CONTACT "Veltra maintainers <maintainers@veltra.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL Runtime Devel)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME veltra)
# A demonstration of graphics, not a game (games would live in /usr/games).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# The programs ship stripped (a RelWithDebInfo demo is 8 MB with its debug
# information, 1 MB without). CPack's own -dbgsym package (.ddeb) is not
# used: its md5sums list the build machine's paths, which lintian rejects.
set(CPACK_STRIP_FILES ON)
# The computed list holds libstb0 rightly: Debian's libimgui.a, linked into
# lighting-demo for its menu and console, builds the font atlas with the
# shared stb library (stb_truetype, stb_rect_pack) instead of bundled copies.
# SDL opens libGL.so.1 at run time, which the computed list cannot see; the
# driver behind it is Mesa's on every X server without a vendor's own.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libgl1")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_DEVEL_PACKAGE_NAME veltra-dev)
set(CPACK_DEBIAN_DEVEL_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVEL_PACKAGE_DEPENDS
    "veltra (= ${PROJECT_VERSION}), ${VELTRA_DEV_DEBIAN_DEPENDS}")
# Each package's own synopsis (the first line) and text: CPack indents the
# lines of the text by one space, which Debian shows as a flowing paragraph.
# CPackDeb puts a summary other than CPack's default before each package's
# description, which would give both packages one synopsis: the summary is
# left at that default.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_NAME} built using CMake")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "real-time per-pixel lighting demo with imgconv and plotlog
The lighting demo flies through a level lit per pixel by two moving
coloured lights with cube-map shadows. It comes with the tools imgconv,
which converts pictures between DDS, PNG, JPEG, TGA, BMP and PCX, and
plotlog, which draws the frame times of a recorded flight as a graph.")
set(CPACK_COMPONENT_DEVEL_DESCRIPTION
    "framework of the Veltra lighting demo - development files
Headers, static libraries, the CMake package Veltra and veltra.pc of the
application framework under the lighting demo: windows, input, console,
camera flights, image files and an OpenGL renderer.")
include(CPack)
