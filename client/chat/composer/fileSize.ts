// Human-readable file sizes: B below one KiB, KB below one MiB, MB above (no larger unit).

const KIB = 1024;
const MIB = KIB * KIB;

export function formatFileSize(bytes: number): string {
  if (bytes < KIB) return `${bytes} B`;
  if (bytes < MIB) return `${(bytes / KIB).toFixed(1)} KB`;
  return `${(bytes / MIB).toFixed(1)} MB`;
}
