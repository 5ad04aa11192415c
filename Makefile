# One entry point for everything: setup, build, run, test, bench, release.
SHELL := /bin/bash
.SHELLFLAGS := -eu -o pipefail -c
include config/build.env
MURMIKA_UPDATE_MANIFEST_URL := $(if $(strip $(MURMIKA_UPDATE_MANIFEST_URL)),$(MURMIKA_UPDATE_MANIFEST_URL),$(MURMIKA_WEB_ORIGIN)/downloads/desktop/latest.json)
export MURMIKA_API_ORIGIN MURMIKA_WEB_ORIGIN MURMIKA_UPDATE_MANIFEST_URL MURMIKA_UPDATE_PUBLIC_KEY

BUILD_TYPE ?= RelWithDebInfo
WERROR ?= ON
# A compiler cache shared by every checkout on the machine: rebuilding a clean clone (CI, a second
# work tree) reuses objects whose sources did not change.
CCACHE := $(shell command -v ccache 2>/dev/null)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
LAUNCHER := $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE),)
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DMURMIKA_WERROR=$(WERROR) $(LAUNCHER)
SAN_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMURMIKA_WERROR=$(WERROR) -DMURMIKA_SANITIZE=ON $(LAUNCHER)
TSAN_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMURMIKA_WERROR=$(WERROR) -DMURMIKA_TSAN=ON $(LAUNCHER)

.PHONY: setup build build-client build-host build-service run run-cluster test test-cluster test-client test-host \
        test-service test-e2e test-sanitize test-tsan fuzz bench release release-serve lint format clean

setup:
	@if [ "$$(id -u)" -eq 0 ]; then bash scripts/setup; else bash scripts/setup || { echo "run 'sudo make setup' once"; exit 1; }; fi

build: setup build-client build-host build-service

build-client:
	cd client && npm run --silent build

build-host: build-client
	mkdir -p build
	cmake -S host -B build/host $(CMAKE_FLAGS) >/dev/null
	flock build/.host.lock cmake --build build/host

build-service:
	mkdir -p build
	cmake -S service -B build/service $(CMAKE_FLAGS) >/dev/null
	flock build/.service.lock cmake --build build/service

run: build
	bash scripts/run

# Two service nodes behind HAProxy with PostgreSQL and Redis, the client through the balancer.
run-cluster: setup build-client build-service
	bash scripts/cluster

test: build
	$(MAKE) --no-print-directory lint test-client test-host test-service test-e2e

test-client:
	cd client && npm run --silent test

test-host:
	cd build/host && ctest --output-on-failure

test-service:
	cd build/service && ctest --output-on-failure -LE postgresql
	# Every test again with the store on a private PostgreSQL (MURMIKA_TEST_DATABASE=postgresql).
	cd build/service && ctest --output-on-failure -L postgresql -j4

test-e2e:
	cd e2e && npm test
	# The service's own tests again with the service on a private PostgreSQL.
	cd e2e && MURMIKA_E2E_DATABASE=postgresql node --test --test-concurrency=1 tests/service-*.test.mjs

# Only the tests of several nodes behind HAProxy (test-e2e runs them with the rest).
test-cluster: build-client build-service
	cd e2e && node --test --test-concurrency=1 tests/cluster-*.test.mjs

# Address and undefined-behaviour sanitizers over the C++ unit and integration tests.
test-sanitize: setup
	cmake -S host -B build/sanitize-host $(SAN_FLAGS) -DMURMIKA_CORE_ONLY=ON >/dev/null
	cmake --build build/sanitize-host
	cd build/sanitize-host && ctest --output-on-failure
	cmake -S service -B build/sanitize-service $(SAN_FLAGS) >/dev/null
	cmake --build build/sanitize-service
	cd build/sanitize-service && ctest --output-on-failure -LE postgresql
	cd build/sanitize-service && ctest --output-on-failure -L postgresql -j4

# Thread sanitizer over the service: its unit tests, then the hub and real-time end-to-end
# tests against a service built with it (a race report ends the service, failing the test).
test-tsan: setup build-client
	cmake -S service -B build/tsan-service $(TSAN_FLAGS) >/dev/null
	cmake --build build/tsan-service
	cd build/tsan-service && TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/service/tests/tsan.supp" \
	  ctest --output-on-failure -LE postgresql
	cd build/tsan-service && TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/service/tests/tsan.supp" \
	  ctest --output-on-failure -L postgresql -j4
	cd e2e && MURMIKA_SERVICE_BINARY=$(CURDIR)/build/tsan-service/murmika-service \
	  TSAN_OPTIONS="halt_on_error=1 exitcode=66" \
	  node --test tests/service-hub.test.mjs tests/realtime-connection.test.mjs tests/realtime-live.test.mjs

# libFuzzer over the parsers of outside input, each target for FUZZ_SECONDS (default 30).
fuzz: setup
	bash scripts/fuzz

bench: build
	bash scripts/bench

release: build
	bash scripts/release

# Serves build/release at https://127.0.0.1:8788 for trying updates locally (docs/updater.md).
release-serve:
	bash scripts/release serve

# ESLint (with the client's layer order), Prettier and clang-format: every style rule in one place.
lint:
	cd client && npm run --silent lint && npm run --silent lint:scripts && npm run --silent format:check
	clang-format --dry-run --Werror $$(git ls-files 'host/*.cpp' 'host/*.hpp' 'service/*.cpp' 'service/*.hpp')

format:
	cd client && npm run --silent format
	clang-format -i $$(git ls-files 'host/*.cpp' 'host/*.hpp' 'service/*.cpp' 'service/*.hpp')

clean:
	rm -rf build client/dist
