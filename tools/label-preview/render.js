// Renders the ZPL a printer port received (the station's label files) into PNG pictures, one per
// label, without any network service. Graphics downloaded with ~DG in any of the files stay in
// "printer memory" for the labels of all of them, as on a printer that got "Carregar GRF" first.
//
// Each label is rendered at its own resolution and read in its own code page, as a printer would:
// the dots per mm are the printer density (6, 8, 12 or 24) that gives the label's width (^PW)
// over the media width, and the length is its ^LL when it sets one; the bytes are read in the code
// page of the last ^CI before them (^CI28 UTF-8, ^CI27 Windows-1252, ^CI0 to ^CI13 code page
// 850, the printer's own default before any ^CI). --dpmm and --height-mm force one value for all.
//
//   node render.js --out DIR [--width-mm 101.6] [--height-mm 50.8] [--dpmm D] FILE...
"use strict";
const fs = require("node:fs");
const path = require("node:path");

const DENSIDADES = [6, 8, 12, 24];

function argumentos(argv) {
  const a = { out: null, widthMm: 101.6, heightMm: null, dpmm: null, files: [] };
  for (let i = 0; i < argv.length; i++) {
    const v = argv[i];
    if (v === "--out") a.out = argv[++i];
    else if (v === "--width-mm") a.widthMm = Number(argv[++i]);
    else if (v === "--height-mm") a.heightMm = Number(argv[++i]);
    else if (v === "--dpmm") a.dpmm = Number(argv[++i]);
    else a.files.push(v);
  }
  const positivos = [a.widthMm, a.heightMm ?? 1, a.dpmm ?? 1];
  if (!a.out || a.files.length === 0 || !positivos.every((n) => n > 0)) {
    console.error("usage: node render.js --out DIR [--width-mm W] [--height-mm H] [--dpmm D] FILE...");
    process.exit(2);
  }
  return a;
}

// A ~DG download runs to the next command prefix (^ or ~) or the end of the text.
function graficos(texto) {
  return texto.match(/~DG[^~^]*/g) || [];
}

function etiquetas(texto) {
  return texto.match(/\^XA[\s\S]*?\^XZ/g) || [];
}

// Code page 850, bytes 0x80 to 0xFF.
const CP850 =
  "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒáíóúñÑªº¿®¬½¼¡«»░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐└┴┬├─┼ãÃ╚╔╩╦╠═╬¤ðÐÊËÈıÍÎÏ┘┌█▄¦Ì▀ÓßÔÒõÕµþÞÚÛÙýÝ¯´\u00AD±‗¾¶§÷¸°¨·¹³²■\u00A0";
// Windows-1252, bytes 0x80 to 0x9F (the rest is Latin-1); TextDecoder of some Node versions
// reads this code page as Latin-1.
const W1252 =
  "\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F" +
  "\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178";

function decodificar(bytes, pagina) {
  if (pagina === 28) return bytes.toString("utf8");
  const cp850 = pagina >= 0 && pagina <= 13;
  let r = "";
  for (const b of bytes) {
    if (b < 0x80) r += String.fromCharCode(b);
    else if (cp850) r += CP850[b - 0x80];
    else r += b < 0xa0 ? W1252[b - 0x80] : String.fromCharCode(b);
  }
  return r;
}

// The text of a file's labels in Unicode: every stretch of bytes read in the code page declared
// before it, each declaration then written as ^CI28 for the renderer, which reads Unicode text.
function textoUnicode(bytes) {
  const binario = bytes.toString("latin1");
  const declaracao = /\^CI(\d*)/gi;
  let pagina = 0;
  let inicio = 0;
  let texto = "";
  for (let m; (m = declaracao.exec(binario)) !== null; ) {
    texto += decodificar(Buffer.from(binario.slice(inicio, m.index), "latin1"), pagina) + "^CI28";
    pagina = m[1] === "" ? 0 : Number(m[1]);
    inicio = m.index + m[0].length;
  }
  return texto + decodificar(Buffer.from(binario.slice(inicio), "latin1"), pagina);
}

// Dots per mm and size of one label: its ^PW over the media width gives the printer's density.
function medidas(etiqueta, a) {
  const pw = /\^PW(\d+)/i.exec(etiqueta);
  const ll = /\^LL(\d+)/i.exec(etiqueta);
  let dpmm = a.dpmm;
  if (!dpmm) {
    const alvo = pw ? Number(pw[1]) / a.widthMm : 8;
    dpmm = DENSIDADES.reduce((m, d) => (Math.abs(d - alvo) < Math.abs(m - alvo) ? d : m));
  }
  const heightMm = a.heightMm ?? (ll ? Number(ll[1]) / dpmm : 50.8);
  return { dpmm, widthMm: a.widthMm, heightMm };
}

async function main() {
  const a = argumentos(process.argv.slice(2));
  const textos = a.files.map((f) => ({ file: f, texto: textoUnicode(fs.readFileSync(f)) }));
  const memoria = textos.flatMap((t) => graficos(t.texto)).join("\n");
  const { ready } = require("zpl-renderer-js");
  const { api } = await ready;
  fs.mkdirSync(a.out, { recursive: true });
  let total = 0;
  for (const { file, texto } of textos) {
    const base = path.basename(file).replace(/\.[^.]*$/, "");
    const lista = etiquetas(texto);
    for (let i = 0; i < lista.length; i++) {
      const m = medidas(lista[i], a);
      const png = await api.zplToBase64Async(memoria + "\n" + lista[i], m.widthMm, m.heightMm, m.dpmm);
      const destino = path.join(a.out, `${base}-${i + 1}.png`);
      fs.writeFileSync(destino, Buffer.from(png, "base64"));
      console.log(destino);
      total++;
    }
  }
  if (total === 0) console.error("no label (^XA ... ^XZ) in the files given");
  return total > 0 ? 0 : 1;
}

main().then(
  (code) => process.exit(code),
  (error) => {
    console.error(`label-preview: ${error && error.message ? error.message : error}`);
    process.exit(1);
  }
);
