"""The page's own style and script, put inline so that the page needs
nothing from outside.  Neither holds anything from a library: the script
reads the data from the page's tables (data- attributes and cell texts),
so the page shows everything with the script off too.

The script sorts a table with class "sortable" by a click on a column
header (again for the other direction), filters the reports table by
severity, rule, cell and text, and lets a rule name in a count table set
the rule filter.  The page's query string may set the filters and the
order of the reports (report.html?severity=error&rule=R&cell=INV*&text=T&sort=-place),
so that a link shows a chosen view.  An error in it is written into the page (the element
with id "script-errors"); when it has run without one, the html element
gets data-script="ready".
"""

STYLE = """
:root { --line: #d0d4da; --muted: #5b6470; --error: #b3261e; --warning: #8a5a00;
        --note: #2f5d8a; --bg-alt: #f5f7f9; }
* { box-sizing: border-box; }
body { font: 14px/1.4 system-ui, -apple-system, "Segoe UI", sans-serif; margin: 0 auto;
       padding: 0 1.5rem 3rem; max-width: 1400px; color: #1d2329; background: #fff; }
h1 { font-size: 1.5rem; margin: 1rem 0 0.2rem; }
h2 { font-size: 1.25rem; border-bottom: 2px solid var(--line); padding-bottom: 0.2rem;
     margin-top: 2rem; }
h3 { font-size: 1.1rem; margin: 1.5rem 0 0.4rem; }
h4 { font-size: 1rem; margin: 1rem 0 0.3rem; }
h5 { font-size: 0.9rem; margin: 0.8rem 0 0.3rem; font-family: ui-monospace, monospace; }
nav a { margin-right: 1rem; }
.muted, small { color: var(--muted); }
code, .mono, td.path, td.place, td.rule { font-family: ui-monospace, "DejaVu Sans Mono", monospace;
                                 font-size: 0.85em; }
table { border-collapse: collapse; margin: 0.3rem 0 0.8rem; }
th, td { border: 1px solid var(--line); padding: 0.2rem 0.5rem; text-align: left;
         vertical-align: top; }
th { background: var(--bg-alt); position: sticky; top: 0; }
td.path { max-width: 24rem; overflow-wrap: anywhere; }
td.rule, td.place { white-space: nowrap; }
td.text { min-width: 22rem; }
td.num, th.num { text-align: right; font-variant-numeric: tabular-nums; }
table.sortable th { cursor: pointer; user-select: none; }
table.sortable th[aria-sort="ascending"]::after { content: " \\25B2"; }
table.sortable th[aria-sort="descending"]::after { content: " \\25BC"; }
tbody tr:nth-child(even) { background: #fafbfc; }
.sev-error { color: var(--error); font-weight: 600; }
.sev-warning { color: var(--warning); font-weight: 600; }
.sev-note { color: var(--note); }
tr.waived { opacity: 0.6; }
.status-passed { color: #1e6b35; font-weight: 600; }
.status-failed, .status-syntax_error, .status-unreadable { color: var(--error); font-weight: 600; }
dl.facts { display: grid; grid-template-columns: max-content auto; gap: 0.1rem 1rem;
           margin: 0.3rem 0; }
dl.facts dt { color: var(--muted); }
dl.facts dd { margin: 0; }
.more { margin: 0.1rem 0 0 1rem; color: var(--muted); white-space: pre-wrap; }
.limits { background: var(--bg-alt); border: 1px solid var(--line); padding: 0.5rem 1rem;
          border-radius: 4px; }
.filters { display: flex; flex-wrap: wrap; gap: 0.8rem; align-items: end; margin: 0.5rem 0; }
.filters label { display: flex; flex-direction: column; font-size: 0.85em; color: var(--muted); }
.filters input, .filters select { font: inherit; padding: 0.15rem 0.3rem; }
.plots { display: grid; grid-template-columns: repeat(auto-fill, minmax(400px, 1fr));
         gap: 0.8rem; }
figure { margin: 0; border: 1px solid var(--line); border-radius: 4px; padding: 0.3rem; }
figure svg { width: 100%; height: auto; display: block; }
figure svg * { stroke-linejoin: round; stroke-linecap: butt; }
figcaption { font-size: 0.85em; }
figcaption details table { font-size: 0.9em; }
.invalid { border-left: 4px solid var(--error); padding: 0.2rem 0.6rem; margin: 0.3rem 0;
           background: #fdf3f2; }
.single, .skipped { padding: 0.2rem 0.6rem; margin: 0.3rem 0; border-left: 4px solid var(--line); }
#script-errors { color: var(--error); white-space: pre-wrap; }
"""

SCRIPT = r"""
(function () {
  "use strict";
  var failed = false;
  function fail(text) {
    failed = true;
    var box = document.getElementById("script-errors");
    if (box) { box.hidden = false; box.textContent += text + "\n"; }
    document.documentElement.setAttribute("data-script", "failed");
  }
  window.onerror = function (message, source, line) {
    fail("script error: " + message + " (line " + line + ")");
  };

  function key(cell) {
    var k = cell.getAttribute("data-sort");
    return k !== null ? k : cell.textContent.trim();
  }
  function isNumber(text) { return text !== "" && !isNaN(Number(text)); }
  function order(a, b) {
    if (isNumber(a) && isNumber(b)) { return Number(a) - Number(b); }
    return a.localeCompare(b, undefined, {numeric: true, sensitivity: "base"});
  }
  function sortBy(table, th) {
    var column = Array.prototype.indexOf.call(th.parentNode.children, th);
    var down = th.getAttribute("aria-sort") === "ascending";
    table.querySelectorAll("th").forEach(function (h) { h.removeAttribute("aria-sort"); });
    th.setAttribute("aria-sort", down ? "descending" : "ascending");
    var body = table.tBodies[0];
    var rows = Array.prototype.slice.call(body.rows);
    rows.sort(function (r, s) {
      var d = order(key(r.cells[column]), key(s.cells[column]));
      return down ? -d : d;
    });
    rows.forEach(function (r) { body.appendChild(r); });
  }
  document.querySelectorAll("table.sortable").forEach(function (table) {
    table.querySelectorAll("thead th").forEach(function (th) {
      th.title = "sort by this column";
      th.addEventListener("click", function () { sortBy(table, th); });
    });
  });

  function globMatch(pattern, text) {
    var re = pattern.replace(/[.+^${}()|[\]\\]/g, "\\$&").replace(/\*/g, ".*").replace(/\?/g, ".");
    return new RegExp("^" + re + "$", "i").test(text);
  }
  var reports = document.getElementById("reports-table");
  var filters = document.getElementById("report-filters");
  if (reports && filters) {
    var severity = document.getElementById("f-severity");
    var rule = document.getElementById("f-rule");
    var cell = document.getElementById("f-cell");
    var text = document.getElementById("f-text");
    var count = document.getElementById("f-count");
    var rows = Array.prototype.slice.call(reports.tBodies[0].rows);
    var apply = function () {
      var s = severity.value, r = rule.value;
      var c = cell.value.trim(), t = text.value.trim().toLowerCase();
      var shown = 0;
      rows.forEach(function (row) {
        var waived = row.getAttribute("data-waived") === "1";
        var ok = (s === "" ? true : s === "waived" ? waived
                  : !waived && row.getAttribute("data-severity") === s)
          && (r === "" || row.getAttribute("data-rule") === r)
          && (c === "" || (/[*?]/.test(c) ? globMatch(c, row.getAttribute("data-cell") || "")
                           : (row.getAttribute("data-cell") || "").toLowerCase()
                               .indexOf(c.toLowerCase()) >= 0))
          && (t === "" || row.textContent.toLowerCase().indexOf(t) >= 0);
        row.hidden = !ok;
        if (ok) { shown += 1; }
      });
      count.textContent = shown + " of " + rows.length + " rows shown";
    };
    [severity, rule, cell, text].forEach(function (input) {
      input.addEventListener("input", apply);
      input.addEventListener("change", apply);
    });
    document.querySelectorAll("a[data-rule]").forEach(function (a) {
      a.addEventListener("click", function () {
        rule.value = a.getAttribute("data-rule");
        severity.value = "";
        apply();
      });
    });
    var params = new URLSearchParams(window.location.search);
    [["severity", severity], ["rule", rule], ["cell", cell], ["text", text]].forEach(function (p) {
      if (params.has(p[0])) { p[1].value = params.get(p[0]); }
    });
    var sort = params.get("sort");
    if (sort) {
      var descending = sort.charAt(0) === "-", name = descending ? sort.slice(1) : sort;
      reports.querySelectorAll("thead th").forEach(function (th) {
        if (th.textContent.trim() === name) {
          sortBy(reports, th);
          if (descending) { sortBy(reports, th); }
        }
      });
    }
    filters.hidden = false;
    apply();
  }
  if (!failed) { document.documentElement.setAttribute("data-script", "ready"); }
})();
"""
