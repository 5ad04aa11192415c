// How loud one person plays: per server, a local mute silences them and a stored volume (percent)
// scales them; outside a server's voice channel everyone plays at 1.0.
export interface GainSettings {
  localMutedUsersByServer: Readonly<Record<string, readonly string[]>>;
  memberVolumesByServer: Readonly<Record<string, Readonly<Record<string, number>>>>;
}

export function effectiveGain(serverId: string | null, userId: string, settings: GainSettings): number {
  if (serverId === null) return 1;
  if (settings.localMutedUsersByServer[serverId]?.includes(userId)) return 0;
  return (settings.memberVolumesByServer[serverId]?.[userId] ?? 100) / 100;
}

/** A media element cannot play above 1.0; only web-audio mixing can boost. */
export function playableGain(gain: number, webAudioMix: boolean): number {
  return webAudioMix ? gain : Math.min(1, gain);
}
