// The body of a failed REST call.
export interface ErrorBody {
  code?: string;
  message?: string;
  metadata?: Record<string, unknown>;
}
