#!/bin/sh
# Renders the sample PDFs of the default templates with lumeno-admin print on a demo account set.
# usage: docs/samples/make-samples.sh [BUILD DIRECTORY]   (from the repository's root; needs sqlite3)
set -e
build=${1:-build}
admin="$build/tools/lumeno-admin/lumeno-admin"
out=docs/samples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/demo.db"
"$admin" init-account-set --sqlite "$db"
"$admin" demo-data --sqlite "$db" --goods 200 --clients 40 --quotes 12 --lines 25 --components 2 --registers 30
sqlite3 "$db" < "$out/sample-rows.sql"
"$admin" print --sqlite "$db" --print-id 5 --entry 1 --filter QuoACode=DBJ0000001 --pdf "$out/报价单.pdf"
"$admin" print --sqlite "$db" --print-id 6 --entry 1 --filter QuoACode=DBJ0000001 --pdf "$out/报价单（含构件）.pdf"
"$admin" print --sqlite "$db" --print-id 5 --entry 3 --filter QuoACode=DBJ0000001 --pdf "$out/成本分析表.pdf"
"$admin" print --sqlite "$db" --print-id 17 --entry 1 --filter QuoACode=DHT0000004 --pdf "$out/合同.pdf"
"$admin" print --sqlite "$db" --print-id 9 --entry 2 --pdf "$out/转账支票（白纸）.pdf"
"$admin" print --sqlite "$db" --print-id 9 --entry 1 --pdf "$out/转账支票（套打）.pdf"
"$admin" print --sqlite "$db" --print-id 1 --entry 1 --pdf "$out/用车登记表.pdf"
"$admin" print --sqlite "$db" --print-id 12 --entry 1 --pdf "$out/标签.pdf"
"$admin" print --sqlite "$db" --print-id 13 --entry 1 --pdf "$out/工卡.pdf"
"$admin" print --sqlite "$db" --print-id 24 --entry 1 --pdf "$out/单据核销登记表.pdf"
"$admin" print --sqlite "$db" --print-id 10 --entry 1 --pdf "$out/发票签收明细表.pdf"
