# Two entry points for a fresh Debian 12 machine:
#   make run   installs what is missing, builds and starts postpark
#   make test  installs what is missing, builds and runs every test
# and the installed layout:
#   make install PREFIX=/usr/local   (PREFIX/lib/postpark, PREFIX/bin/postpark, a menu entry)
#   make uninstall                   removes what the last install put there
# and the README's pictures: make screenshots
BUILD      ?= build
PREFIX     ?= /usr/local
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)

PACKAGES = build-essential cmake qtbase5-dev qtbase5-dev-tools \
           fonts-ipafont-gothic qttranslations5-l10n python3 groff-base man-db \
           libxxhash-dev pkg-config python3-yaml python3-toml \
           libyaml-dev libtomlplusplus-dev jq hugo jekyll

# Only for `make screenshots`: a virtual screen, a way to drive it, a camera.
SCREENSHOT_PACKAGES = xvfb xdotool imagemagick fonts-ipafont-gothic

SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps build run test test-sanitize bench screenshots install uninstall clean

# Installs those of the Debian packages $(1) that are missing.
define install_missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -q && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/postpark

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-sanitize

# Every test once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (labels: "engine" for the search and encoding, "gui" for the widgets).
test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPOSTPARK_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench: build
	bash bench/search-vs-grep.sh

# The README's pictures in doc/images, taken of the built program on a virtual screen.
screenshots: build
	$(call install_missing,$(SCREENSHOT_PACKAGES))
	bash tools/screenshots.sh

# sudo only when the prefix (or the folder it will be made in) is not writable.
# The list of installed files is kept apart: the install test writes its own.
install: build
	@p="$(PREFIX)"; while [ ! -e "$$p" ]; do p=$$(dirname "$$p"); done; \
	if [ -w "$$p" ]; then sudo=; else sudo="$(SUDO)"; fi; \
	$$sudo cmake --install $(BUILD) --prefix "$(PREFIX)" && \
	cp $(BUILD)/install_manifest.txt $(BUILD)/installed-files.txt

uninstall:
	@test -f $(BUILD)/installed-files.txt || { echo "Nothing installed from $(BUILD)"; exit 1; }
	@p=$$(head -n 1 $(BUILD)/installed-files.txt); if [ -w "$$(dirname "$$p")" ]; then sudo=; else sudo="$(SUDO)"; fi; \
	tr '\n' '\0' < $(BUILD)/installed-files.txt | $$sudo xargs -0 rm -f && rm $(BUILD)/installed-files.txt

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
