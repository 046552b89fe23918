// "Consultas": asks the console for the scans recorded after the newest row shown, every two
// seconds, and puts them on top of the table. Texts go in as text, never as markup.
(function () {
  'use strict';
  var corpo = document.getElementById('consultas');
  if (!corpo) { return; }
  var ultimo = Number(corpo.getAttribute('data-ultimo') || '0');
  var maximo = 200;
  var resultados = { found: 'Encontrado', not_found: 'Não encontrado', error: 'Erro' };

  function celula(linha, texto, classe) {
    var td = document.createElement('td');
    td.textContent = texto;
    if (classe) { td.className = classe; }
    linha.appendChild(td);
  }

  function acrescentar(consulta) {
    var linha = document.createElement('tr');
    celula(linha, consulta.hora);
    celula(linha, consulta.terminal || '?');
    celula(linha, consulta.codigo, 'codigo');
    celula(linha, resultados[consulta.resultado] || consulta.resultado, consulta.resultado);
    celula(linha, consulta.descricao);
    celula(linha, consulta.preco);
    celula(linha, (consulta.tempoUs / 1000).toFixed(1), 'num');
    corpo.insertBefore(linha, corpo.firstChild);
  }

  function atualizar() {
    fetch('/api/consultas?depois=' + ultimo, { cache: 'no-store' })
      .then(function (resposta) { return resposta.ok ? resposta.json() : null; })
      .then(function (dados) {
        if (!dados || !dados.consultas) { return; }
        // Newest first in the answer: add the oldest first so the newest ends on top.
        for (var i = dados.consultas.length - 1; i >= 0; i--) {
          acrescentar(dados.consultas[i]);
          ultimo = Math.max(ultimo, dados.consultas[i].id);
        }
        while (corpo.rows.length > maximo) { corpo.deleteRow(corpo.rows.length - 1); }
        var vazio = document.getElementById('sem-consultas');
        if (vazio && corpo.rows.length) { vazio.remove(); }
      })
      .catch(function () {})
      .then(function () { setTimeout(atualizar, 2000); });
  }
  setTimeout(atualizar, 2000);
})();
