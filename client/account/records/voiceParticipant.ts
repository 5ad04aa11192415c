// One person in a voice room, as every voice view shows them. Records from the service carry only
// who the person is; the flags describe what the media room reports and start false.

export interface VoiceParticipant {
  /** Service user id; equal to the person's identity in the media room. */
  userId: string;
  displayName: string;
  avatarUrl: string | null;
  isMuted: boolean;
  isSpeaking: boolean;
  isScreenSharing: boolean;
  /** Localized surface word of the person's screen share, when they share. */
  screenShareLabel: string | null;
}

/** A participant as the service describes one (REST answers and hub events). */
export interface VoiceParticipantRecord {
  userId: string;
  displayName?: string | null;
  avatarUrl?: string | null;
}

export function voiceParticipantFromRecord(record: VoiceParticipantRecord): VoiceParticipant {
  return {
    userId: record.userId,
    displayName: record.displayName ?? record.userId,
    avatarUrl: record.avatarUrl ?? null,
    isMuted: false,
    isSpeaking: false,
    isScreenSharing: false,
    screenShareLabel: null,
  };
}
