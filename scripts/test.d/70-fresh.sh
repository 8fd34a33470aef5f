# Every command the README gives, on a minimal Debian made with debootstrap: each in its own
# fresh copy of that system, as root and as a player (tests/fresh/run.sh, runnable alone with
# a list of cases). Needs root; without it it says so and passes, except under CI.
# Sourced by scripts/test with ROOT and the helpers of scripts/setup.sh.
bash "$ROOT/tests/fresh/run.sh"
