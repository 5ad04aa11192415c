// The host's script bridge, served into every document of the desktop app as
// window.__MURMIKA_SHELL__. It talks to the host object "murmikaShell" over QWebChannel.
// See docs/host-bridge.md for the operations and events.
(function () {
  "use strict";
  if (window.__MURMIKA_SHELL__) return;

  const pending = new Map();
  const listeners = new Map();
  let nextRequest = 1;
  let nextListener = 1;
  let hostObject = null;

  const connected = new Promise(function (resolve, reject) {
    if (typeof QWebChannel !== "function" || !window.qt || !window.qt.webChannelTransport) {
      reject("the host bridge is not available in this document");
      return;
    }
    new QWebChannel(window.qt.webChannelTransport, function (channel) {
      hostObject = channel.objects.murmikaShell;
      hostObject.answered.connect(function (id, ok, valueJson) {
        const request = pending.get(id);
        if (!request) return;
        pending.delete(id);
        let value = null;
        try {
          value = JSON.parse(valueJson);
        } catch (error) {
          value = valueJson;
        }
        (ok ? request.resolve : request.reject)(value);
      });
      hostObject.hostEvent.connect(function (name, payloadJson) {
        const handlers = listeners.get(name);
        if (!handlers) return;
        let payload = null;
        try {
          payload = JSON.parse(payloadJson);
        } catch (error) {
          payload = payloadJson;
        }
        for (const [id, handler] of Array.from(handlers)) {
          try {
            handler({ event: name, id: id, payload: payload });
          } catch (error) {
            console.error(error);
          }
        }
      });
      resolve(hostObject);
    });
  });
  connected.catch(function () {});

  function isByteArray(value) {
    return (
      Array.isArray(value) &&
      value.every(function (n) {
        return Number.isInteger(n) && n >= 0 && n <= 255;
      })
    );
  }

  // A byte argument is bytes in memory or a Blob (a picked file): a Blob is sent as it is, so a
  // file never has to be read into the page first.
  function byteLength(data) {
    return data instanceof Blob ? data.size : data.length;
  }

  // Without a type: a typed body (a picked PDF) would make the post need a CORS preflight that
  // the drop does not answer. Slicing a picked file copies nothing.
  function asBlob(data) {
    return data instanceof Blob ? data.slice(0, data.size, "") : new Blob([data]);
  }

  // The engine's own encoder (a data: URL of a Blob) is many times faster than btoa over
  // character codes for large files.
  function toBase64(data) {
    // An empty Blob's data: URL has no comma at all.
    if (byteLength(data) === 0) return Promise.resolve("");
    return new Promise(function (resolve, reject) {
      const reader = new FileReader();
      reader.onload = function () {
        const url = String(reader.result);
        resolve(url.slice(url.indexOf(",") + 1));
      };
      reader.onerror = function () {
        reject("the byte argument could not be read");
      };
      reader.readAsDataURL(asBlob(data));
    });
  }

  function asBytes(key, value) {
    if (value instanceof Uint8Array || value instanceof Blob) return value;
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (ArrayBuffer.isView(value) && value.BYTES_PER_ELEMENT === 1) {
      return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    }
    if (key === "fileBytes" && isByteArray(value)) return Uint8Array.from(value);
    return null;
  }

  // Large byte arguments are posted to the host's loopback drop (far faster than the channel)
  // under an ID chosen here, and the channel carries only "~ID" at once: the host command reads
  // the bytes as they arrive instead of waiting for the whole post. A failed post is reported to
  // the host so that the command fails at once.
  const DROP_THRESHOLD = 256 * 1024;
  function randomId() {
    return Array.from(crypto.getRandomValues(new Uint8Array(16)), function (b) {
      return b.toString(16).padStart(2, "0");
    }).join("");
  }

  function dropBytes(url, data) {
    const id = randomId();
    const xhr = new XMLHttpRequest();
    xhr.open("POST", url + "/" + id);
    xhr.onload = function () {
      if (xhr.status === 200) return;
      console.warn("[host] byte drop answered " + xhr.status);
      hostObject.abandonBytes(id);
    };
    xhr.onerror = function () {
      console.warn("[host] byte drop unreachable");
      hostObject.abandonBytes(id);
    };
    xhr.send(asBlob(data));
    return "~" + id;
  }

  // A file the user picked in the host's own chooser is read by the host from disk: the page
  // sends only a one-time reference, so the engine never reads the file and posts it over.
  // Any other file (dropped, made in the page, picked long ago) has none and goes as before.
  function pickedReference(data) {
    if (!(data instanceof File) || !hostObject || typeof hostObject.pickedFile !== "function") {
      return Promise.resolve("");
    }
    return new Promise(function (resolve) {
      hostObject.pickedFile(data.name, data.size, data.lastModified, function (reference) {
        resolve(typeof reference === "string" ? reference : "");
      });
    });
  }

  async function encodeBytes(data) {
    const reference = await pickedReference(data);
    if (reference) return "^" + reference;
    const url = hostObject && hostObject.uploadUrl;
    if (url && byteLength(data) >= DROP_THRESHOLD) return dropBytes(url, data);
    return toBase64(data);
  }

  // Byte arguments cross beside the JSON arguments, never as a JSON number list.
  async function encodeArguments(args) {
    const json = {};
    const bytes = {};
    if (args === null || typeof args !== "object" || Array.isArray(args)) {
      return { json: args === undefined ? {} : args, bytes: bytes };
    }
    for (const key of Object.keys(args)) {
      const value = asBytes(key, args[key]);
      if (value) {
        bytes[key] = await encodeBytes(value);
      } else {
        json[key] = args[key];
      }
    }
    return { json: json, bytes: bytes };
  }

  function invoke(command, args) {
    return connected.then(async function (host) {
      const encoded = await encodeArguments(args === undefined ? {} : args);
      return new Promise(function (resolve, reject) {
        const id = String(nextRequest++);
        pending.set(id, { resolve: resolve, reject: reject });
        host.invoke(id, String(command), JSON.stringify(encoded.json), encoded.bytes);
      });
    });
  }

  function listen(event, handler) {
    if (typeof handler !== "function") {
      return Promise.reject("listen needs a handler function");
    }
    const id = nextListener++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    return connected.then(function () {
      return function unlisten() {
        const handlers = listeners.get(event);
        if (handlers) handlers.delete(id);
      };
    });
  }

  function emit(event, payload) {
    return invoke("event.emit", { event: event, payload: payload === undefined ? null : payload });
  }

  Object.defineProperty(window, "__MURMIKA_HOST__", { value: true });
  Object.defineProperty(window, "__MURMIKA_SHELL__", {
    value: Object.freeze({ invoke: invoke, listen: listen, emit: emit, ready: connected }),
  });
})();
