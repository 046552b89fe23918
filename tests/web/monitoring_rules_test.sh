#!/bin/sh
# The chain's alert rules with promtool: they load, their unit tests pass, and the example
# scrape configuration is valid (its paths pointed at the source tree). Skipped (77) without
# promtool, which Debian's prometheus package carries (scripts/bootstrap installs it).
set -eu
monitoring=$1
if ! command -v promtool >/dev/null 2>&1; then
  echo "promtool is not installed (scripts/bootstrap installs Debian's prometheus): skipped"
  exit 77
fi
promtool check rules "$monitoring/taliv-alerts.yml"
cd "$monitoring"
promtool test rules taliv-alerts.test.yml
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo segredo >"$work/senha"
sed -e "s|/usr/share/servidor-tc506m/monitoring/|$monitoring/|" \
    -e "s|/etc/prometheus/taliv-senha|$work/senha|" prometheus-chain.yml >"$work/prometheus.yml"
promtool check config "$work/prometheus.yml"
