// Renders the ZPL a printer port received (the station's label files) into PNG pictures, one per
// label, without any network service. Graphics downloaded with ~DG in any of the files stay in
// "printer memory" for the labels of all of them, as on a printer that got "Carregar GRF" first.
//
//   node render.js --out DIR [--width-mm 101.6] [--height-mm 50.8] [--dpmm 8] FILE...
"use strict";
const fs = require("node:fs");
const path = require("node:path");

function argumentos(argv) {
  const a = { out: null, widthMm: 101.6, heightMm: 50.8, dpmm: 8, files: [] };
  for (let i = 0; i < argv.length; i++) {
    const v = argv[i];
    if (v === "--out") a.out = argv[++i];
    else if (v === "--width-mm") a.widthMm = Number(argv[++i]);
    else if (v === "--height-mm") a.heightMm = Number(argv[++i]);
    else if (v === "--dpmm") a.dpmm = Number(argv[++i]);
    else a.files.push(v);
  }
  if (!a.out || a.files.length === 0 || ![a.widthMm, a.heightMm, a.dpmm].every((n) => n > 0)) {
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

async function main() {
  const a = argumentos(process.argv.slice(2));
  const textos = a.files.map((f) => ({ file: f, texto: fs.readFileSync(f, "utf8") }));
  const memoria = textos.flatMap((t) => graficos(t.texto)).join("\n");
  const { ready } = require("zpl-renderer-js");
  const { api } = await ready;
  fs.mkdirSync(a.out, { recursive: true });
  let total = 0;
  for (const { file, texto } of textos) {
    const base = path.basename(file).replace(/\.[^.]*$/, "");
    const lista = etiquetas(texto);
    for (let i = 0; i < lista.length; i++) {
      const png = await api.zplToBase64Async(memoria + "\n" + lista[i], a.widthMm, a.heightMm, a.dpmm);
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
