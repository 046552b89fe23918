// "Consultas": asks the console for the scans recorded after the newest row shown, every two
// seconds, and puts them on top of the table. Texts go in as text, never as markup.
(function () {
  'use strict';
  var tableBody = document.getElementById('consultas');
  if (!tableBody) { return; }
  var newestId = Number(tableBody.getAttribute('data-ultimo') || '0');
  var maxRows = 200;
  var outcomeTexts = { found: 'Encontrado', not_found: 'Não encontrado', error: 'Erro' };

  // Each cell labelled for a phone, where the rows are shown as cards.
  function addCell(row, label, text, className) {
    var td = document.createElement('td');
    td.textContent = text;
    td.setAttribute('data-rotulo', label);
    if (className) { td.className = className; }
    row.appendChild(td);
  }

  // "2026-12-13 21:03:07" -> "13/12 21:03"
  function shortTime(text) {
    return text.substr(8, 2) + '/' + text.substr(5, 2) + ' ' + text.substr(11, 5);
  }

  function addScan(scan) {
    var row = document.createElement('tr');
    addCell(row, 'Hora', shortTime(scan.hora));
    addCell(row, 'Terminal', scan.terminal ? scan.nomeTerminal : '?');
    addCell(row, 'Código', scan.codigo, 'codigo');
    addCell(row, 'Resultado', outcomeTexts[scan.resultado] || scan.resultado, scan.resultado);
    addCell(row, 'Descrição', scan.descricao);
    addCell(row, 'Preço', scan.preco);
    addCell(row, 'Tempo (ms)', (scan.tempoUs / 1000).toFixed(1).replace('.', ','), 'num');
    tableBody.insertBefore(row, tableBody.firstChild);
  }

  function refresh() {
    fetch('/api/consultas?depois=' + newestId, { cache: 'no-store' })
      .then(function (response) { return response.ok ? response.json() : null; })
      .then(function (data) {
        if (!data || !data.consultas) { return; }
        // Newest first in the answer: add the oldest first so the newest ends on top.
        for (var i = data.consultas.length - 1; i >= 0; i--) {
          addScan(data.consultas[i]);
          newestId = Math.max(newestId, data.consultas[i].id);
        }
        while (tableBody.rows.length > maxRows) { tableBody.deleteRow(tableBody.rows.length - 1); }
        var emptyNotice = document.getElementById('sem-consultas');
        if (emptyNotice && tableBody.rows.length) { emptyNotice.remove(); }
      })
      .catch(function () {})
      .then(function () { setTimeout(refresh, 2000); });
  }
  setTimeout(refresh, 2000);
})();
