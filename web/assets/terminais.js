// "Terminais": asks the console for /api/terminais every ten seconds and changes only the texts
// that changed, so the page keeps its scroll and a screen reader is not read it all again.
// Texts go in as text, never as markup. Without scripts the page is the one the console served.
(function () {
  'use strict';
  var list = document.getElementById('terminais');
  if (!list) { return; }
  var svgNs = 'http://www.w3.org/2000/svg';

  function setText(element, text) {
    if (element && element.textContent !== text) { element.textContent = text; }
  }

  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) { node.className = className; }
    if (text !== undefined) { node.textContent = text; }
    return node;
  }

  // "2026-12-13 21:03:07" -> "13/12 21:03"
  function shortTime(text) {
    return text ? text.substr(8, 2) + '/' + text.substr(5, 2) + ' ' + text.substr(11, 5) : '-';
  }

  // The strip's rectangles from its slots, one for each run of slots alike.
  function drawStrip(svg, slots, label) {
    while (svg.firstChild) { svg.removeChild(svg.firstChild); }
    svg.setAttribute('viewBox', '0 0 ' + slots.length + ' 4');
    svg.setAttribute('data-faixa', slots);
    svg.setAttribute('aria-label', label);
    var title = document.createElementNS(svgNs, 'title');
    title.textContent = label;
    svg.appendChild(title);
    for (var start = 0; start < slots.length;) {
      var end = start;
      while (end < slots.length && slots[end] === slots[start]) { end++; }
      var rect = document.createElementNS(svgNs, 'rect');
      rect.setAttribute('class', 'f-' + slots[start]);
      rect.setAttribute('x', String(start));
      rect.setAttribute('width', String(end - start));
      rect.setAttribute('height', '4');
      svg.appendChild(rect);
      start = end;
    }
  }

  function stripLabel(t) {
    var label = 'Últimas 24 horas: ' + (t.disponibilidade24h === null ? 'sem registro'
      : 'conectado ' + t.disponibilidade24hTexto + ' do tempo');
    if (t.quedas24h > 0) { label += ', ' + t.quedas24h + (t.quedas24h === 1 ? ' queda' : ' quedas'); }
    return label;
  }

  function detail(dl, term, className) {
    var group = element('div');
    group.appendChild(element('dt', '', term));
    group.appendChild(element('dd', className, ''));
    dl.appendChild(group);
  }

  // A card as the console draws it, filled by update().
  function newCard(t) {
    var card = element('li', 'terminal');
    card.setAttribute('data-endereco', t.endereco);
    var heading = element('h3');
    heading.appendChild(element('span', 'nome', ''));
    card.appendChild(heading);
    card.appendChild(element('p', 'situacao'));
    card.appendChild(element('p', 'ha'));
    var dl = element('dl');
    detail(dl, 'Consultas hoje', 'consultas');
    detail(dl, 'Não encontrados hoje', 'nao-encontrados');
    detail(dl, 'Último keep-alive', 'keep-alive');
    card.appendChild(dl);
    return card;
  }

  function update(card, t) {
    setText(card.querySelector('.nome'), t.nome);
    var heading = card.querySelector('h3');
    var address = card.querySelector('.endereco');
    if (t.nome !== t.endereco && !address) {
      heading.appendChild(document.createTextNode(' '));
      address = heading.appendChild(element('small', 'endereco'));
    }
    if (address) { setText(address, t.nome !== t.endereco ? t.endereco : ''); }
    var state = card.querySelector('.situacao');
    var stateClass = 'situacao ' + (t.conectado ? 'conectado' : 'desconectado');
    if (state.className !== stateClass) { state.className = stateClass; }
    setText(state, t.conectado ? 'Conectado' : 'Desconectado');
    setText(card.querySelector('.ha'), t.situacao);
    if (t.faixa24h !== undefined) {
      var day = card.querySelector('.dia');
      if (!day) {
        day = element('div', 'dia');
        day.appendChild(document.createElementNS(svgNs, 'svg')).setAttribute('class', 'faixa');
        var svg = day.firstChild;
        svg.setAttribute('preserveAspectRatio', 'none');
        svg.setAttribute('role', 'img');
        var share = element('p');
        share.appendChild(element('span', '', 'Últimas 24 h'));
        share.appendChild(element('b', 'disponibilidade'));
        day.appendChild(share);
        card.insertBefore(day, card.querySelector('dl'));
      }
      var strip = day.querySelector('svg');
      if (strip.getAttribute('data-faixa') !== t.faixa24h) { drawStrip(strip, t.faixa24h, stripLabel(t)); }
      setText(day.querySelector('.disponibilidade'), t.disponibilidade24hTexto);
    }
    setText(card.querySelector('.consultas'), String(t.consultasHoje));
    setText(card.querySelector('.nao-encontrados'), String(t.naoEncontradosHoje));
    setText(card.querySelector('.keep-alive'), shortTime(t.ultimoKeepAlive));
  }

  function show(data) {
    var cards = {};
    Array.prototype.forEach.call(list.children, function (card) {
      cards[card.getAttribute('data-endereco')] = card;
    });
    var scans = 0;
    var notFound = 0;
    var place = list.firstChild;
    data.terminais.forEach(function (t) {
      scans += t.consultasHoje;
      notFound += t.naoEncontradosHoje;
      var card = cards[t.endereco];
      delete cards[t.endereco];
      if (!card) { card = newCard(t); }
      update(card, t);
      if (card !== place) { list.insertBefore(card, place); } else { place = place.nextSibling; }
    });
    Object.keys(cards).forEach(function (address) { list.removeChild(cards[address]); });
    var empty = document.getElementById('sem-terminais');
    if (empty && data.terminais.length) { empty.remove(); }
    setText(document.getElementById('conectados'), String(data.conectados));
    setText(document.getElementById('consultas-hoje'), String(scans));
    setText(document.getElementById('nao-encontrados-hoje'), String(notFound));
    setText(document.getElementById('atualizado'), shortTime(data.atualizado));
  }

  // Today's scans per hour: the bars keep their places, their heights and counts change.
  function showHours(data) {
    var chart = document.getElementById('grafico');
    if (!chart || !data.horas) { return; }
    var bars = chart.querySelectorAll('rect.barra');
    var most = 1;
    data.horas.forEach(function (h) { most = Math.max(most, h.consultas); });
    data.horas.forEach(function (h) {
      var bar = bars[h.hora];
      if (!bar) { return; }
      var height = (140 - 16) * h.consultas / most;
      bar.setAttribute('y', (140 - height).toFixed(1));
      bar.setAttribute('height', height.toFixed(1));
      setText(bar.querySelector('title'), (h.hora < 10 ? '0' : '') + h.hora + 'h: ' + h.consultas + ' consultas');
      var label = chart.querySelector('text.total[data-hora="' + h.hora + '"]');
      if (label) {
        setText(label, h.consultas > 0 ? String(h.consultas) : '');
        label.setAttribute('y', (140 - height - 3).toFixed(1));
      }
    });
  }

  function fetchJson(path) {
    return fetch(path, { cache: 'no-store' })
      .then(function (response) { return response.ok ? response.json() : null; });
  }

  function refresh() {
    fetchJson('/api/terminais')
      .then(function (data) { if (data && data.terminais) { show(data); } })
      .then(function () { return fetchJson('/api/consultas-por-hora'); })
      .then(function (data) { if (data) { showHours(data); } })
      .catch(function () {})
      .then(function () { setTimeout(refresh, 10000); });
  }
  setTimeout(refresh, 10000);
})();
