// The price checker in a browser: a TC506M terminal that speaks the link protocol over a
// WebSocket (one frame per binary message) and draws the 480x272 display on a canvas scaled to
// the screen. Scans come from a keyboard-wedge scanner (the focused input, ended by Enter), from
// the camera where the browser has a barcode detector, and from "#scan=CODE" in the address.
// #registro keeps a text record of what was drawn, one line per command, in the virtual
// terminal's words ("CLEAR 271", "TEXT x=... text=..."), for tests and diagnosis.
"use strict";

(() => {
  const WIDTH = 480;
  const HEIGHT = 272;
  const IDLE_AFTER_MS = 30000;      // back to the idle screen after this long without scans
  const HEARTBEAT_MS = 10000;       // Alive when nothing was sent for this long
  const RETRY_FIRST_MS = 1000;
  const RETRY_LONGEST_MS = 30000;
  const RECORD_LINES = 500;         // the record keeps the newest lines only

  const Kind = {
    KeepAlive: 1, ClearDisplay: 2, Text: 3,
    RequestVolume: 4, RequestBrightness: 5, RequestAudio: 6, RequestSensor: 7,
    SetVolume: 8, SetBrightness: 9, SetAudio: 10, SetSensor: 11,
    RequestMediaList: 12, FileBegin: 13, FileChunk: 14, FileEnd: 15,
    ShowMedia: 16, DeleteMedia: 17, CleanMemory: 18, SlideShowPlaylist: 19, SensorPlaylist: 20,
    Hello: 64, Alive: 65, Scan: 66, MediaList: 98, MemoryCleared: 187,
    SensorStatus: 171, AudioStatus: 175, Volume: 179, Brightness: 183,
  };

  // The terminal's 16 colours, codes 256..271; any other code has none.
  const PALETTE = ["#000000", "#800000", "#008000", "#808000", "#000080", "#800080", "#008080",
    "#808080", "#c0c0c0", "#ff0000", "#00ff00", "#ffff00", "#0000ff", "#ff00ff", "#00ffff",
    "#ffffff"];
  const colour = (code) => (code >= 256 && code <= 271 ? PALETTE[code - 256] : null);

  const canvas = document.getElementById("tela");
  const ctx = canvas.getContext("2d");
  const input = document.getElementById("codigo");
  const status = document.getElementById("estado");
  const screenText = document.getElementById("tela-texto");
  const record = document.getElementById("registro");
  const cameraButton = document.getElementById("camera-botao");
  const video = document.getElementById("camera");

  // The terminal's own settings, answered when the server asks.
  const settings = { volume: 50, brightness: 50, audio: 1, sensor: 0 };

  // ---- Windows-1252 text ----
  const cp1252 = new TextDecoder("windows-1252");
  const HIGH = new Map();
  for (let b = 0x80; b < 0xa0; ++b) HIGH.set(cp1252.decode(new Uint8Array([b])), b);
  function encodeCp1252(text) {
    const out = [];
    for (const ch of text) {
      const c = ch.codePointAt(0);
      if (c < 0x80 || (c >= 0xa0 && c <= 0xff)) out.push(c);
      else out.push(HIGH.get(ch) ?? 0x3f);
    }
    return new Uint8Array(out);
  }
  function field(bytes, at, size) {
    let end = at;
    while (end < at + size && bytes[end] !== 0) ++end;
    return cp1252.decode(bytes.subarray(at, end));
  }

  // ---- record and screen text ----
  const lines = [];
  let shown = [];
  function noteNow(line) {
    lines.push(line);
    if (lines.length > RECORD_LINES) lines.splice(0, lines.length - RECORD_LINES);
    record.textContent = lines.join("\n") + "\n";
  }
  // Lines about the link go in order with the drawing they come between.
  const note = (line) => draw(() => noteNow(line));
  function showText(text, clear) {
    shown = clear ? [] : shown;
    if (text) shown.push(text);
    screenText.textContent = shown.join("\n");
    canvas.setAttribute("aria-label", shown.join(" - ") || "Tela do terminal");
  }

  // ---- fonts: the display's font files, served by the console from the system's free fonts ----
  const fonts = new Map();  // lower-case file name -> Promise of a family name
  function family(fileName) {
    const key = (fileName || "Vera.ttf").toLowerCase();
    if (!fonts.has(key)) {
      const name = "tc-" + key.replace(/[^a-z0-9]/g, "-");
      const face = new FontFace(name, `url("/terminal/fonts/${encodeURIComponent(key)}")`);
      fonts.set(key, face.load().then((loaded) => {
        document.fonts.add(loaded);
        return `"${name}", "DejaVu Sans", sans-serif`;
      }, () => `"DejaVu Sans", sans-serif`));
    }
    return fonts.get(key);
  }

  // ---- drawing, in order, each command after the fonts it needs ----
  // The canvas holds the display at the screen's own resolution; the commands since the last
  // clear are kept so that a new size redraws them sharply.
  let drawing = Promise.resolve();
  function draw(step) { drawing = drawing.then(step).catch(() => {}); }
  let screen = [];

  function paintClear(code) {
    ctx.fillStyle = colour(code) ?? "#000000";
    ctx.fillRect(0, 0, WIDTH, HEIGHT);
  }
  async function paintText(t) {
    const families = await family(t.font);
    ctx.font = `${Math.max(1, t.size)}px ${families}`;
    ctx.textBaseline = "alphabetic";
    const m = ctx.measureText(t.text);
    const ascent = m.fontBoundingBoxAscent ?? t.size * 0.8;
    const descent = m.fontBoundingBoxDescent ?? t.size * 0.2;
    const background = colour(t.bg);
    if (background) {
      ctx.fillStyle = background;
      ctx.fillRect(t.x, t.y, m.width, ascent + descent);
    }
    // Letters with no colour code are drawn black so the text still shows.
    ctx.fillStyle = colour(t.fg) ?? "#000000";
    ctx.fillText(t.text, t.x, t.y + ascent);
  }

  function clearDisplay(code, why) {
    draw(() => {
      screen = [{ clear: code }];
      paintClear(code);
      noteNow(why ?? `CLEAR ${code}`);
      showText("", true);
    });
  }

  function drawText(t, why) {
    draw(async () => {
      screen.push({ text: t });
      await paintText(t);
      noteNow(why ?? `TEXT x=${t.x} y=${t.y} font=${t.font} size=${t.size} fg=${t.fg} bg=${t.bg} ` +
        `text=${t.text}`);
      showText(t.text, false);
    });
  }

  function repaint() {
    draw(async () => {
      paintClear(-1);
      for (const step of screen) {
        if ("clear" in step) paintClear(step.clear);
        else await paintText(step.text);
      }
    });
  }

  // The page's own screens (not from the server): idle and link lost.
  function ownScreen(title, lines2, why) {
    clearDisplay(260, `SCREEN ${why}`);
    drawText({ x: 24, y: 70, font: "VeraBd.ttf", size: 30, fg: 271, bg: -1, text: title },
      `SCREEN ${why} ${title}`);
    lines2.forEach((text, i) => drawText(
      { x: 24, y: 130 + 34 * i, font: "Vera.ttf", size: 22, fg: 267, bg: -1, text },
      `SCREEN ${why} ${text}`));
  }
  const idleScreen = () => ownScreen("Consulte o preço aqui",
    ["Passe o código de barras", "do produto no leitor."], "idle");
  const offlineScreen = () => ownScreen("Terminal sem conexão",
    ["Tentando conectar ao", "servidor de preços…"], "offline");

  let idleTimer = 0;
  function armIdle() {
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => { if (connected()) idleScreen(); }, IDLE_AFTER_MS);
  }

  // ---- the link ----
  let socket = null;
  let lastSent = 0;
  let retryMs = RETRY_FIRST_MS;
  const waitingScans = [];  // scanned while the link was down; sent at the next hello
  const connected = () => socket && socket.readyState === WebSocket.OPEN;

  function frame(kind, payload = new Uint8Array(0)) {
    const bytes = new Uint8Array(5 + payload.length);
    new DataView(bytes.buffer).setUint32(0, payload.length, true);
    bytes[4] = kind;
    bytes.set(payload, 5);
    return bytes;
  }
  function int32(value) {
    const b = new Uint8Array(4);
    new DataView(b.buffer).setInt32(0, value, true);
    return b;
  }
  function send(bytes) {
    if (!connected()) return false;
    socket.send(bytes);
    lastSent = Date.now();
    return true;
  }

  function scan(code) {
    code = String(code).trim();
    if (!code) return;
    note(`SCAN ${code}`);
    armIdle();
    if (!send(frame(Kind.Scan, encodeCp1252(code).subarray(0, 1024))) && waitingScans.length < 4)
      waitingScans.push(code);
  }

  function handle(bytes) {
    if (bytes.length < 5) return false;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const size = view.getUint32(0, true);
    if (size !== bytes.length - 5) return false;
    const kind = bytes[4];
    const p = bytes.subarray(5);
    const value = () => (p.length >= 4 ? new DataView(p.buffer, p.byteOffset, 4).getInt32(0, true) : 0);
    const text = () => cp1252.decode(p);
    switch (kind) {
      case Kind.KeepAlive: send(frame(Kind.Alive)); break;
      case Kind.ClearDisplay: clearDisplay(value()); break;
      case Kind.Text: {
        if (p.length !== 170) return false;
        const d = new DataView(p.buffer, p.byteOffset, p.length);
        drawText({ x: d.getInt16(0, true), y: d.getInt16(2, true), text: field(p, 4, 128),
          font: field(p, 132, 32), size: d.getInt16(164, true), fg: d.getInt16(166, true),
          bg: d.getInt16(168, true) });
        break;
      }
      case Kind.RequestVolume: send(frame(Kind.Volume, int32(settings.volume))); break;
      case Kind.RequestBrightness: send(frame(Kind.Brightness, int32(settings.brightness))); break;
      case Kind.RequestAudio: send(frame(Kind.AudioStatus, int32(settings.audio))); break;
      case Kind.RequestSensor: send(frame(Kind.SensorStatus, int32(settings.sensor))); break;
      case Kind.SetVolume: settings.volume = value(); note(`SET volume=${value()}`); break;
      case Kind.SetBrightness: settings.brightness = value(); note(`SET brightness=${value()}`); break;
      case Kind.SetAudio: settings.audio = value(); note(`SET audio=${value()}`); break;
      case Kind.SetSensor:
        settings.sensor = (settings.sensor & ~0x100) | (value() !== 0 ? 0x100 : 0);
        note(`SET sensor=${value()}`);
        break;
      // A page keeps no media: its memory is always empty, and what it cannot store it refuses.
      case Kind.RequestMediaList: send(frame(Kind.MediaList)); note("MEDIA list 0 entries"); break;
      case Kind.FileBegin: note(`MEDIA refused ${cp1252.decode(p.subarray(4))} (no memory)`); break;
      case Kind.FileChunk: case Kind.FileEnd: break;
      case Kind.ShowMedia: case Kind.DeleteMedia: note(`MEDIA missing ${text()}`); break;
      case Kind.CleanMemory: send(frame(Kind.MemoryCleared)); note("MEMORY cleared"); break;
      case Kind.SlideShowPlaylist: note("PLAYLIST slideshow refused"); break;
      case Kind.SensorPlaylist: note("PLAYLIST sensor refused"); break;
      default: return false;
    }
    return true;
  }

  function wsUrl() {
    const port = document.body.dataset.wsPort;
    const scheme = location.protocol === "https:" ? "wss" : "ws";
    return `${scheme}://${location.hostname}:${port}/`;
  }

  function connect() {
    status.textContent = "Conectando ao servidor…";
    const ws = new WebSocket(wsUrl());
    ws.binaryType = "arraybuffer";
    socket = ws;
    ws.onopen = () => {
      retryMs = RETRY_FIRST_MS;
      status.textContent = "Conectado";
      const hello = new Uint8Array(8);
      hello.set(encodeCp1252("TC506M"));
      hello[6] = 1;
      send(frame(Kind.Hello, hello));
      note("CONNECTED");
      idleScreen();
      armIdle();
      for (const code of waitingScans.splice(0)) scan(code);
      scanFromAddress();
    };
    ws.onmessage = (event) => {
      if (!(event.data instanceof ArrayBuffer) || !handle(new Uint8Array(event.data))) ws.close();
    };
    ws.onclose = () => {
      if (socket !== ws) return;
      socket = null;
      note("DISCONNECTED");
      offlineScreen();
      const wait = Math.round(retryMs * (0.75 + Math.random() * 0.5));
      status.textContent = `Sem conexão com o servidor. Nova tentativa em ${Math.ceil(wait / 1000)} s.`;
      retryMs = Math.min(retryMs * 2, RETRY_LONGEST_MS);
      setTimeout(connect, wait);
    };
  }

  setInterval(() => {
    if (connected() && Date.now() - lastSent >= HEARTBEAT_MS) send(frame(Kind.Alive));
  }, 1000);

  // ---- scans from the address: #scan=CODE (several joined by commas) ----
  function scanFromAddress() {
    const params = new URLSearchParams(location.hash.slice(1));
    const codes = params.get("scan");
    if (!codes) return;
    history.replaceState(null, "", location.pathname + location.search);
    codes.split(",").forEach(scan);
  }
  window.addEventListener("hashchange", () => { if (connected()) scanFromAddress(); });

  // ---- the keyboard-wedge scanner: the input keeps the focus, Enter ends a code ----
  const keepFocus = () => { if (document.activeElement !== input) input.focus({ preventScroll: true }); };
  input.addEventListener("keydown", (event) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    scan(input.value);
    input.value = "";
  });
  input.addEventListener("blur", () => setTimeout(keepFocus, 0));
  document.addEventListener("pointerdown", () => setTimeout(keepFocus, 0));
  keepFocus();

  // ---- the camera, where the browser has a barcode detector (HTTPS or localhost) ----
  if ("BarcodeDetector" in window && navigator.mediaDevices?.getUserMedia) {
    cameraButton.hidden = false;
    let stream = null;
    let lastCode = "";
    let lastAt = 0;
    cameraButton.addEventListener("click", async () => {
      if (stream) {
        stream.getTracks().forEach((t) => t.stop());
        stream = null;
        video.hidden = true;
        cameraButton.textContent = "Ler com a câmera";
        return;
      }
      try {
        const detector = new BarcodeDetector();
        stream = await navigator.mediaDevices.getUserMedia({ video: { facingMode: "environment" } });
        video.srcObject = stream;
        video.hidden = false;
        await video.play();
        cameraButton.textContent = "Desligar a câmera";
        const look = async () => {
          if (!stream) return;
          try {
            for (const found of await detector.detect(video)) {
              const now = Date.now();
              if (found.rawValue !== lastCode || now - lastAt > 3000) scan(found.rawValue);
              lastCode = found.rawValue;
              lastAt = now;
            }
          } catch (e) { /* a frame the detector could not read */ }
          setTimeout(look, 250);
        };
        look();
      } catch (e) {
        stream = null;
        status.textContent = "Não foi possível usar a câmera.";
      }
      keepFocus();
    });
  }

  // ---- keep the screen on ----
  async function wakeLock() {
    try { if (navigator.wakeLock && document.visibilityState === "visible") await navigator.wakeLock.request("screen"); }
    catch (e) { /* refused: the screen may dim */ }
  }
  document.addEventListener("visibilitychange", wakeLock);
  wakeLock();

  // ---- the display scaled to the screen, proportions kept ----
  function fit() {
    const scale = Math.min(window.innerWidth / WIDTH, window.innerHeight / HEIGHT);
    const pixels = scale * (window.devicePixelRatio || 1);
    canvas.style.width = `${Math.floor(WIDTH * scale)}px`;
    canvas.style.height = `${Math.floor(HEIGHT * scale)}px`;
    canvas.width = Math.max(1, Math.round(WIDTH * pixels));
    canvas.height = Math.max(1, Math.round(HEIGHT * pixels));
    ctx.setTransform(canvas.width / WIDTH, 0, 0, canvas.height / HEIGHT, 0, 0);
    repaint();
  }
  window.addEventListener("resize", fit);
  fit();

  offlineScreen();
  connect();
})();
