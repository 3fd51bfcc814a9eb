// Straight lines at the speed of emission: what particles do untouched.
ParticleMotion {}
