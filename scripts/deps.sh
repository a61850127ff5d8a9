# shellcheck shell=bash
# Installs the Debian/Ubuntu packages that are missing, as root directly or
# through sudo. Sourced by run.sh and test.sh; takes the package lists to use.
#   deps_install build [test] [fuzz]

# fonts-hosny-amiri: the face the Arabic is drawn in (the Windows build
# ships its file too).
deps_build=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev
            libgl-dev fonts-dejavu-core fonts-hosny-amiri libxcb1-dev)
# file: cpack's Debian generator runs it on every packaged file; lintian
# checks the package.
deps_test=(xvfb xauth xdotool x11-utils bc clang desktop-file-utils appstream dpkg-dev file lintian llvm)
# The checks on the sources: shellcheck for the scripts, and the one
# clang-format whose layout .clang-format was written against.
deps_test+=(shellcheck clang-format-14)
# What a screen reader reads (AT-SPI on a private bus) and a real window manager.
deps_test+=(dbus at-spi2-core gir1.2-atspi-2.0 python3-gi openbox imagemagick)
# What a screen reader speaks: Orca itself, and the speech server it talks to.
deps_test+=(orca speech-dispatcher)
# Looks of dark desktops that tst_contrast draws the windows under: the
# Adwaita-Dark style and the GTK platform theme.
deps_test+=(adwaita-qt6 qt6-gtk-platformtheme)
# libFuzzer and the sanitizer runtimes for clang (scripts/fuzz.sh).
deps_fuzz=(clang libclang-rt-dev)
# The Windows cross build (scripts/windows.sh): compilers, Debian's Qt source
# packages unpacked with dpkg-source, Wine to run the tests, NSIS for the
# installer; xclip reads what the program copies, locales makes an Arabic locale;
# fonts-wine holds Wine's own fonts, Marlett among them, which Wine draws the
# title bar buttons with.
deps_windows=(g++-mingw-w64-x86-64-posix dpkg-dev xz-utils wine wine64 nsis unzip xclip locales fonts-wine)

deps_install() {
    local wanted=() missing=() pkg
    for set in "$@"; do
        case "$set" in
            build) wanted+=("${deps_build[@]}") ;;
            test) wanted+=("${deps_test[@]}") ;;
            fuzz) wanted+=("${deps_fuzz[@]}") ;;
            windows) wanted+=("${deps_windows[@]}") ;;
        esac
    done
    for pkg in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    # sudo drops most of the environment: pass the front end through it, or
    # debconf stops to ask questions.
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
    "${sudo[@]}" "${apt[@]}" update -qq || return 1
    "${sudo[@]}" "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" || return 1
}
