// Figures only, no assertions: host transfer time against curl for the same 50 MB file and the
// same loopback endpoint, seven runs each taken in turns; the median and the spread reported.
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { mkdtempSync, writeFileSync, rmSync, statSync } from "node:fs";
import { randomBytes } from "node:crypto";
import { tmpdir, loadavg } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { startHost } from "../../e2e/lib/host.mjs";

const SIZE = Number(process.env.MURMIKA_BENCH_TRANSFER_MB ?? 50) * 1024 * 1024;
const RUNS = Number(process.env.MURMIKA_BENCH_TRANSFER_RUNS ?? 7);
// Targets on the median ratio: the upload's, since the host reads a picked file from disk
// itself, is tighter than the download's.
const TARGETS = { upload: 1.5, download: 2 };
const work = mkdtempSync(path.join(tmpdir(), "murmika-bench-transfer-"));
const source = path.join(work, "source.bin");
const saved = path.join(work, "saved.bin");
const payload = randomBytes(SIZE);
writeFileSync(source, payload);

let uploadedBytes = 0;
const server = createServer((request, response) => {
  if (request.method === "GET") {
    response.writeHead(200, { "Content-Length": SIZE, "Content-Type": "application/octet-stream" });
    response.end(payload);
    return;
  }
  if (process.env.MURMIKA_BENCH_DEBUG) console.error("request", request.method, request.url);
  request.on("data", (chunk) => (uploadedBytes += chunk.length));
  request.on("end", () => {
    if (process.env.MURMIKA_BENCH_DEBUG) console.error("answered", uploadedBytes);
    response.writeHead(204).end();
  });
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

// Asynchronous: the endpoint lives in this process and must keep answering while curl runs.
function timeCurl(args) {
  return new Promise((resolve, reject) => {
    const started = performance.now();
    const curl = spawn("curl", ["-sS", "-o", "/dev/null", ...args], { stdio: ["ignore", "ignore", "pipe"] });
    let errors = "";
    curl.stderr.on("data", (chunk) => (errors += chunk));
    curl.on("exit", (code) => {
      if (code === 0) resolve(performance.now() - started);
      else reject(new Error(`curl failed: ${errors}`));
    });
  });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const host = await startHost({ env: { MURMIKA_SAVE_DIALOG_ANSWER: saved, MURMIKA_OPEN_DIALOG_ANSWER: source } });
try {
  // The page picks the same file curl sends through a file input and the host's own chooser
  // (answered with its path), and hands it to the command as the client does: the picked file.
  await host.page.evaluate(
    () =>
      new Promise((resolve) => {
        const input = document.createElement("input");
        input.type = "file";
        input.addEventListener("change", () => {
          window.__benchFile = input.files[0];
          resolve();
        });
        document.body.append(input);
        input.click();
      }),
  );
  if ((await host.page.evaluate(() => window.__benchFile.size)) !== SIZE) throw new Error("the chooser picked another file");

  const hostUpload = [];
  // The same file as a plain Blob (a slice copies nothing): what a file the host's chooser did
  // not pick takes, the engine reading it and posting it to the host's byte drop.
  const dropUpload = [];
  const hostDownload = [];
  const curlUpload = [];
  const curlDownload = [];
  for (let run = 0; run < RUNS; run++) {
    hostUpload.push(
      await host.page.evaluate(async (url) => {
        const started = performance.now();
        await window.__MURMIKA_SHELL__.invoke("upload_presigned_post", {
          url,
          fields: { key: "bench/object", "Content-Type": "application/octet-stream" },
          fileName: "bench.bin",
          fileBytes: window.__benchFile,
        });
        return performance.now() - started;
      }, `${origin}/bucket`),
    );
    dropUpload.push(
      await host.page.evaluate(async (url) => {
        const started = performance.now();
        await window.__MURMIKA_SHELL__.invoke("upload_presigned_post", {
          url,
          fields: { key: "bench/object", "Content-Type": "application/octet-stream" },
          fileName: "bench.bin",
          fileBytes: window.__benchFile.slice(),
        });
        return performance.now() - started;
      }, `${origin}/bucket`),
    );
    curlUpload.push(
      await timeCurl(["-F", "key=bench/object", "-F", `file=@${source};type=application/octet-stream`, `${origin}/bucket`]),
    );
    hostDownload.push(
      await host.page.evaluate(async (url) => {
        const started = performance.now();
        await window.__MURMIKA_SHELL__.invoke("download_attachment_to_path", { url, fileName: "bench.bin" });
        return performance.now() - started;
      }, `${origin}/file`),
    );
    if (statSync(saved).size !== SIZE) throw new Error("the host saved a file of the wrong size");
    curlDownload.push(await timeCurl(["-o", path.join(work, "curl.bin"), `${origin}/file`]));
  }
  const runs = (values) => values.map((ms) => ms.toFixed(0)).join("/");
  const line = (what, target, hostRuns, curlRuns) => {
    const hostMs = median(hostRuns);
    const curlMs = median(curlRuns);
    // Each run's ratio against the curl run beside it: the spread of what the machine allowed.
    const ratios = hostRuns.map((ms, run) => ms / curlRuns[run]);
    const ratio = hostMs / curlMs;
    console.log(
      `${what}: host median ${hostMs.toFixed(0)} ms (${Math.min(...hostRuns).toFixed(0)}-${Math.max(...hostRuns).toFixed(0)}), ` +
        `curl median ${curlMs.toFixed(0)} ms (${Math.min(...curlRuns).toFixed(0)}-${Math.max(...curlRuns).toFixed(0)}), ` +
        `ratio of medians ${ratio.toFixed(2)} (per run ${Math.min(...ratios).toFixed(2)}-${Math.max(...ratios).toFixed(2)}), ` +
        (target === null ? "for comparison" : `target <= ${target}: ${ratio <= target ? 'met' : 'MISSED'}`) +
        ` (runs: host ${runs(hostRuns)}, curl ${runs(curlRuns)})`,
    );
  };
  // The machine is often shared: the load says how far to trust the figures.
  console.log(`file size: ${SIZE} bytes, ${RUNS} runs each in turns (loopback), load average ${loadavg()[0].toFixed(1)}`);
  line(`upload ${SIZE / 1048576} MB (picked file -> host reads it -> server)`, TARGETS.upload, hostUpload, curlUpload);
  line(`upload ${SIZE / 1048576} MB (unpicked Blob -> byte drop -> host -> server)`, null, dropUpload, curlUpload);
  line(`download ${SIZE / 1048576} MB (server -> host -> disk)`, TARGETS.download, hostDownload, curlDownload);
  console.log(`bytes received by the upload endpoint: ${uploadedBytes}`);
} finally {
  await host.stop();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
